#pragma once
// The program's message boxes: a text with standard buttons whose captions come from the message
// table, centred over the reference form (see FormScaling.h; the screen without one) and carrying
// that window's caption.

#include "core/MessageTexts.h"

#include <QString>
#include <functional>

class QWidget;

// A box of `kind` with the one button OK.
void ShowMsg(const QString& text, MsgKind kind = MsgKind::Warning);

// A box whose buttons and type follow the flag word, one button set and one type combined from
// AskMsgFlag (see DecodeAskMsgFlags). Returns AnswerOk, AnswerCancel, AnswerYes, AnswerNo, or
// AnswerNone for any other way of closing.
int AskMsg(const QString& text, int flags);

// As AskMsg, but centred over `over` (the screen when null) with `caption`: the exception box
// goes over the main window with the reference form's caption.
int AskMsgOver(const QString& text, int flags, QWidget* over, const QString& caption);

// Hands the keyboard back to `window` once a box or notification over it is gone: the window is
// activated again (a desktop without a window manager would leave none active) and the focus
// goes to `focusBefore` when it is still shown in that window, else to the window's first control
// that takes the keyboard, so that the window's own keys (Ctrl+Tab through pages) work on.
void GiveKeyboardBack(QWidget* window, QWidget* focusBefore);

// Replaces every box by a call of `hook`, which gets the text and the flag word (ShowMsg passes
// the flag word of its kind with the OK button) and returns the answer. An empty function
// restores the real boxes. Used by tests so that no box ever waits for a user.
using MessageBoxHook = std::function<int(const QString& text, int flags)>;
void SetMessageBoxHook(MessageBoxHook hook);
