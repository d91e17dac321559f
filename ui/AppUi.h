#pragma once
// Application-wide window helpers: the host that shows the dynamic forms as Qt windows, the
// tracking of the active form (standard button captions, the reference form of message boxes),
// the display of unhandled exceptions, and the open-file dialog.

#include "core/DynForms.h"

#include <QApplication>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <exception>
#include <utility>
#include <vector>

class QFileDialog;
class QWidget;

// ---- Dynamic forms as Qt windows

// Modal forms take the program font, are fitted and centred over the main window and run their
// own loop (QDialog::exec, or a modal loop until a plain widget is hidden); modeless forms are
// fitted, centred and shown. Errors go to the exception display. Translation comes with the
// translation utility: a subclass overrides prepareTranslation / otherLanguageChosen /
// switchToOtherLanguage.
class WidgetFormHost : public DynFormHost {
public:
    // The main window the forms are centred over (the same one message boxes fall back to).
    void setMainWindow(QWidget* window);

    void setHelpContext(QObject* form, int context) override;
    int showModal(QObject* form) override;
    void showModeless(QObject* form) override;
    void applyProgramFont(QObject* form) override;
    void processEvents() override;
    void showError(const std::exception& error) override;
};

// ---- Active form tracking

// Watches every activation of a window. The push buttons named "stdOKBtn", "stdCancelBtn",
// "stdCloseBtn", "Ok", "Cancel", "Yes" and "No" (any case) of the activated window take the
// captions of texts 43, 44, 47, 43, 44, 45 and 46; a button whose property "keepCaption" is true
// keeps its own. A window with a name becomes the reference form of message boxes; a window
// without one (a box of Qt's own) is centred over the reference form and takes its caption,
// unless the program placed it already (property "placedByProgram"). The notification window
// ("speNotify") is left alone.
class ActiveFormTracker : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; one at a time.
    explicit ActiveFormTracker(QObject* parent = nullptr);
    ~ActiveFormTracker() override;

    // Applies the rules to `window` as if it had just become active.
    void activated(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Gives the standard push buttons of `window` their captions from the message table.
void CaptionStandardButtons(QWidget* window);

// ---- Unhandled exceptions

// The application is closing when its title ends in " - Closing Files...": the title of the main
// window or the application's display name.
bool ApplicationClosing();

// Records [Debug] "ExepHandler" in the data module and, unless the application is closing, shows
// the error text in an error box centred over the main window with the reference form's caption.
void ShowException(const std::exception& error);
void ShowExceptionText(const QString& text);

// The application object: an exception that escapes an event handler is caught here (Qt lets
// none pass through its event loop) and shown by ShowException.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// ---- Open-file dialog

// Shows `dialog` as Qt's own dialog so that it can be placed and captioned like every other box:
// its accept and reject buttons read texts 43 and 44 and it opens centred over the reference form.
// Returns true when a file was chosen.
bool ExecuteOpenDialog(QFileDialog& dialog);

// Names the file dialog's folder and file type boxes after their labels for a screen reader,
// once it shows (Qt's own dialog leaves them unnamed). ExecuteOpenDialog does this itself.
void NameFileDialogBoxes(QFileDialog& dialog);

// ---- Page keys

// The keys that step through a window's pages from anywhere in it, grids included: Ctrl+Tab and
// Ctrl+PageDown forward (+1), Ctrl+Shift+Tab and Ctrl+PageUp back (-1).
const std::vector<std::pair<QKeySequence, int>>& PageStepKeys();

