#pragma once
// Shared form helpers: the program font, enlarging forms for a large system font, stretching
// forms to a large screen, and placing windows over the main window or the reference form.
//
// Qt layouts size and place the widgets they manage, so the scaling below changes the geometry
// only of widgets that no layout manages (forms built with absolute positions, as the panel forms
// are); column widths and row heights of grids and list views are adjusted in either case.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

// The screen a window is shown on: its whole area and its logical dots per inch.
struct ScreenInfo {
    QRect geometry;
    double dpi = 96;
};

// The screen of `widget` (the primary screen without one); an empty area when there is none.
ScreenInfo ScreenOf(const QWidget* widget);

// ---- Main window and reference form

// The main window: message boxes fall back to it, FitForm and the exception box centre over it.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// The window message boxes belong to: the last activated window with a name while it is still
// shown (see ActiveFormTracker), else the active window when it has a name, else the main window;
// null without any.
QWidget* ReferenceForm();
void SetReferenceForm(QWidget* form);

// Top-left corner for a window of `size` centred over `reference` (the whole screen without one),
// in global coordinates. `taskbarMargin` keeps the window 60 pixels above the screen's bottom, as
// message boxes and system dialogs are; CentreOver places without it.
QPoint PlaceOver(const QWidget* reference, QSize size, const ScreenInfo& screen, bool taskbarMargin);

// Where a dialog of `size` goes: centred over the reference form on its screen, 60 pixels clear
// of the screen's bottom.
QPoint PlaceDialogOverReference(QSize size);

// Moves `window` to the centre of `form` (without a form: as PlaceDialogOverReference), using the
// window's real size; the window may reach the bottom of the screen. A window not yet shown is
// placed again when it is shown, once its frame is known.
void CentreOver(const QWidget* form, QWidget* window);

// Moves `window` to where(its frame size) when it is next shown; a later call replaces the
// position function of an earlier one that has not fired yet.
void PlaceWhenShown(QWidget* window, std::function<QPoint(QSize frameSize)> where);

// A window the program has placed itself (message boxes, the open-file dialog): the active form
// tracking leaves its position alone.
void MarkPlacedByProgram(QWidget* window);
bool PlacedByProgram(const QWidget* window);

// ---- Program font

// The font height in pixels and the font name every label and form is shown with; 0 and empty
// until InitProgramFont runs.
extern int ProgramFontHeight;
extern QString ProgramFontName;

// Height of `font` in pixels on the default screen.
int FontPixelHeight(const QFont& font);

// The program font's height: the window's font height, or the platform message font's height at
// 96 dots per inch when that differs, is not 0 and is not larger than the screen can carry (its
// ratio to the window's height below screen height / 600).
int ProgramFontHeightFor(int windowFontHeight, int messageFontHeight, const ScreenInfo& screen);

// Sets ProgramFontHeight and ProgramFontName from the main window's font and the platform's
// message font.
void InitProgramFont(const QWidget* mainWindow);

// A label or a form (a window) takes the program font; other controls are left alone.
void ApplyProgramFont(QWidget* control);

// ---- Scaling

// How a control keeps its place when its form is scaled: the edges it is anchored to. Controls
// without this property are anchored left and top, as absolutely placed Qt widgets behave.
void SetAnchors(QWidget* control, Qt::Edges anchors);
Qt::Edges AnchorsOf(const QWidget* control);

// Enlarges a form built for an 11-pixel font when its font is larger. Does nothing on a screen at
// most 600 pixels high, at other than 96 dots per inch (Qt forms follow the screen's dpi through
// point-sized fonts and layouts; a form can opt out by setting its property "Scaled" to false),
// for a font of at most 11 pixels, or when the enlargement would not fit the screen.
void ScaleToProgramFont(QWidget* form);
void ScaleToProgramFont(QWidget* form, const ScreenInfo& screen);

// ScaleToProgramFont, then, when `centre` is set, CentreOver the main window.
void FitForm(QWidget* form, bool centre);
// The width a window's title bar needs for its caption (with the program's name the desktop adds)
// beside its icon and buttons.
int CaptionWidth(const QWidget* window);
// Makes `window` at least as wide as its caption needs (FitForm does it for every form it shows).
void FitCaption(QWidget* window);

// Stretches a form's controls from the 800 x 600 design size to a wider screen, once per arming:
// the call disarms the switch, and the main window re-arms it for each form it hosts. The form's
// own size stays. Does nothing when not armed or on a screen at most 800 pixels wide.
void ArmScaleToScreen();
bool ScaleToScreenArmed();
void ScaleToScreen(QWidget* form);
void ScaleToScreen(QWidget* form, const ScreenInfo& screen);

// Parameter grids live in a library above this one; whoever links both installs this handler.
// It gets every table view of a scaled form with the vertical factor, scales the grid's design
// height and re-fits its cells when the view is a parameter grid, and returns whether it was one.
// Other table views are treated as string grids.
using ParamGridScaler = std::function<bool(QWidget* grid, double fy)>;
void SetParamGridScaler(ParamGridScaler scaler);
