/*
 * Shows the program's message boxes. AskMsg takes the reference form and its title and calls
 * AskMsgOver. AskMsgOver hands everything to an installed hook when there is one; otherwise it
 * decodes the flag word into an icon and buttons, builds a QMessageBox over the given window,
 * places it, runs it modally and maps the pressed button back to an answer. After the box closes,
 * GiveKeyboardBack returns the keyboard to the window that was active before, but only when
 * nothing else is active by then.
 */
#include "ui/MessageBoxes.h"

#include "ui/FormScaling.h"
#include "core/MessageTexts.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

// A function-local static, so the hook exists on first use; it stays empty until
// SetMessageBoxHook.
MessageBoxHook& hookSlot()
{
    static MessageBoxHook hook;
    return hook;
}

// The flag word that shows a box of `kind` with the OK button.
int flagsOfKind(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error: return MsgButtonsOk | MsgTypeError;
    case MsgKind::Confirmation: return MsgButtonsOk | MsgTypeConfirmation;
    case MsgKind::Warning: return MsgButtonsOk | MsgTypeWarning;
    case MsgKind::Information: return MsgButtonsOk | MsgTypeInformation;
    case MsgKind::Plain: break;
    }
    // Plain gives the OK button with no type bits.
    return MsgButtonsOk;
}

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Confirmation: return QMessageBox::Question;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

// The caption with '&' before its first letter, so that the letter (with Alt) presses the button;
// a caption that names its own mnemonic is kept.
QString withMnemonic(const QString& caption)
{
    // Example: "Yes" becomes "&Yes", while "1 Open" becomes "1 &Open" because the digit is
    // skipped.
    if (caption.contains(u'&')) return caption;
    for (qsizetype k = 0; k < caption.size(); ++k)
        if (caption[k].isLetter()) return caption.left(k) + u'&' + caption.mid(k);
    // A caption with no letter, or an empty one, is returned unchanged.
    return caption;
}

void addButton(QMessageBox& box, QMessageBox::StandardButton button, int textIndex)
{
    // The button's caption comes from the message table entry at `textIndex`.
    box.addButton(button)->setText(withMnemonic(MessageText(textIndex)));
}

// A box 360 x 120 pixels at 96 dpi, centred over `over` and kept clear of the screen's bottom.
void placeBox(QMessageBox& box, const QWidget* over)
{
    const ScreenInfo screen = ScreenOf(over);
    // Without a screen the box keeps Qt's own placement and is not marked as placed.
    if (screen.geometry.isEmpty()) return;
    // Placed by the nominal size for the screen's dpi rather than the box's real size, with the
    // 60-pixel margin above the screen's bottom.
    box.move(PlaceOver(over, MessageBoxSize(screen.dpi), screen, true));
    MarkPlacedByProgram(&box);
}

MsgButton pressedButton(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return MsgButton::Ok;
    case QMessageBox::Cancel: return MsgButton::Cancel;
    case QMessageBox::Yes: return MsgButton::Yes;
    case QMessageBox::No: return MsgButton::No;
    // Any other standard button, including NoButton, answers Other.
    default: return MsgButton::Other;
    }
}

}  // namespace

// Passing an empty hook brings back the real boxes.
void SetMessageBoxHook(MessageBoxHook hook) { hookSlot() = std::move(hook); }

int AskMsg(const QString& text, int flags)
{
    QWidget* reference = ReferenceForm();
    return AskMsgOver(text, flags, reference,
                      reference ? reference->windowTitle() : QApplication::applicationDisplayName());
}

int AskMsgOver(const QString& text, int flags, QWidget* over, const QString& caption)
{
    // The hook gets only the text and the flags; `over` and `caption` are not passed to it.
    if (hookSlot()) return hookSlot()(text, flags);

    const AskMsgStyle style = DecodeAskMsgFlags(unsigned(flags));
    QMessageBox box(over);
    box.setIcon(iconOf(style.kind));
    // A carriage return starts a new line in the texts of the message table.
    box.setText(QString(text).replace(u'\r', u'\n'));
    box.setWindowTitle(caption);
    switch (style.buttons) {
    case MsgButtons::Ok: addButton(box, QMessageBox::Ok, TextOk); break;
    case MsgButtons::YesNoCancel:
        addButton(box, QMessageBox::Yes, TextYes);
        addButton(box, QMessageBox::No, TextNo);
        addButton(box, QMessageBox::Cancel, TextCancel);
        break;
    case MsgButtons::YesNo:
        addButton(box, QMessageBox::Yes, TextYes);
        addButton(box, QMessageBox::No, TextNo);
        break;
    case MsgButtons::None: break;
    }
    // The box sizes itself to its text; a spacer across its grid keeps it as wide as its caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins m = grid->contentsMargins();
        grid->addItem(new QSpacerItem(CaptionWidth(&box) - m.left() - m.right(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    placeBox(box, over);
    // Taken before exec, and held as QPointer so that a window destroyed while the box is open
    // reads as null.
    QWidget* const active = QApplication::activeWindow();
    const QPointer<QWidget> wasActive = active;
    const QPointer<QWidget> focusBefore = active ? active->focusWidget() : nullptr;
    box.exec();
    // Skipped when another window already has the activation or the old window is no longer shown.
    if (wasActive && wasActive->isVisible() && !QApplication::activeWindow()) GiveKeyboardBack(wasActive, focusBefore);
    // With no button clicked, standardButton gives NoButton, which answers Other.
    return AskMsgAnswer(pressedButton(box.standardButton(box.clickedButton())));
}

void GiveKeyboardBack(QWidget* window, QWidget* focusBefore)
{
    if (!window) return;
    window->activateWindow();
    // The earlier focus is reused only while it is visible and still inside this window.
    QWidget* target = focusBefore && focusBefore->isVisible() && focusBefore->window() == window ? focusBefore : nullptr;
    // Walks the focus chain once around from the window and stops at the first visible, enabled
    // control that takes Tab focus; when there is none, the window itself gets the focus.
    for (QWidget* w = window->nextInFocusChain(); !target && w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) target = w;
    (target ? target : window)->setFocus();
}

// The answer is dropped, since every kind shows only OK.
void ShowMsg(const QString& text, MsgKind kind) { AskMsg(text, flagsOfKind(kind)); }
