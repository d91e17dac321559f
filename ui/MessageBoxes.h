#pragma once
// The program's message boxes: a text with standard buttons whose captions come from the message
// table, centred over the reference form (see FormScaling.h; the screen without one) and carrying
// that window's caption.

#include <QString>
#include <functional>

class QWidget;

// A box with the one button OK. `kind`: 0 warning, 1 error, 2 information, 3 confirmation,
// 4 plain (see MsgKind).
void ShowMsg(const QString& text, int kind = 0);

// A box whose buttons and type follow the classic flag word (DecodeAskMsgFlags). Returns 1 OK,
// 2 Cancel, 6 Yes, 7 No, 0 for any other way of closing.
int AskMsg(const QString& text, int flags);

// As AskMsg, but centred over `over` (the screen when null) with `caption`: the exception box
// goes over the main window with the reference form's caption.
int AskMsgOver(const QString& text, int flags, QWidget* over, const QString& caption);

// Replaces every box by a call of `hook`, which gets the text and the flag word (ShowMsg passes
// the flag word of its kind with the OK button) and returns the answer. An empty function
// restores the real boxes. Used by tests so that no box ever waits for a user.
using MessageBoxHook = std::function<int(const QString& text, int flags)>;
void SetMessageBoxHook(MessageBoxHook hook);
