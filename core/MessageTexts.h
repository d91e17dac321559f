#pragma once
// The table of message texts, filling "?" places, and the headless half of the message boxes:
// decoding their flag words and answers, and where they are placed on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

constexpr int MessageTextCount = 114;

// Every text shown in message boxes, status lines and the notification window, and the captions
// of the standard buttons. Filled with the English texts at start; the translation code replaces
// entries and puts the English ones back with RestoreEnglishTexts(). Written only on the interface
// thread while no request runs (a language switch waits for the command to end); any thread reads.
extern std::array<QString, MessageTextCount> MessageTexts;

// Entry `index` of MessageTexts, or an empty text for an index outside the table.
QString MessageText(int index);

// The English text of entry `index` (empty outside the table).
QString EnglishMessageText(int index);

// Puts the English texts back into every entry of MessageTexts.
void RestoreEnglishTexts();

// A hint that begins with the English "Value Range" or "Character Range" (texts 50 and 51), with
// those words as the table holds them now.
QString TranslatedRangeHint(const QString& hint);

// Indexes of the texts used as captions of the standard buttons.
enum MessageTextIndex : int {
    TextOk = 43,
    TextCancel = 44,
    TextYes = 45,
    TextNo = 46,
    TextClose = 47,
};

// Replaces the first "?" of `text` by `value`; a text without "?" comes back unchanged. The value
// is inserted as it is, so a "?" inside it would be filled by a later call.
QString ReplaceMark(const QString& text, const QString& value);
QString ReplaceMark(const QString& text, int value);

// Fills the "?" places of `text` from left to right with `values`, never looking inside a value
// already inserted (use this when a value may itself hold "?", such as a panel name). Places left
// over stay "?"; values left over are ignored.
QString FillMarks(const QString& text, const QStringList& values);

// Box types. The numbers are the `kind` argument of ShowMsg.
enum class MsgKind : int {
    Warning = 0,
    Error = 1,
    Information = 2,
    Confirmation = 3,
    Plain = 4,
};

// ShowMsg's `kind` as a box type; an unknown number gives a plain box.
MsgKind MsgKindFromInt(int kind);

enum class MsgButtons { Ok, YesNoCancel, YesNo, None };

struct AskMsgStyle {
    MsgButtons buttons;
    MsgKind kind;
    bool operator==(const AskMsgStyle&) const = default;
};

// Decodes the classic message-box flag word of AskMsg: the low four bits choose the buttons
// (0 OK, 3 Yes/No/Cancel, 4 Yes/No, anything else none), bits 0xF0 the type (0x10 error,
// 0x20 confirmation, 0x30 warning, 0x40 information, anything else plain).
AskMsgStyle DecodeAskMsgFlags(unsigned flags);

// The parts of AskMsg's flag word, combined with "|": one button set and one type.
enum AskMsgFlag : int {
    MsgButtonsOk = 0x00,
    MsgButtonsYesNoCancel = 0x03,
    MsgButtonsYesNo = 0x04,
    MsgTypeError = 0x10,
    MsgTypeConfirmation = 0x20,
    MsgTypeWarning = 0x30,
    MsgTypeInformation = 0x40,
};

// The button that closed a box; Other covers every other way of closing it.
enum class MsgButton { Ok, Cancel, Yes, No, Other };

// AskMsg's answers.
enum AskMsgResult : int { AnswerNone = 0, AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// AskMsg's answer for the button that closed the box.
int AskMsgAnswer(MsgButton pressed);

// Size of a message box: 360 x 120 pixels at 96 dots per inch, scaled to `dpi` and rounded.
QSize MessageBoxSize(double dpi);

// Top-left corner (x = left, y = top) of a box of size `box` centred over `reference` (the whole
// screen without one). The box is kept 60 pixels above the bottom of the screen and inside its
// right edge; a negative top or left becomes 0.
QPoint PlaceDialogAt(const std::optional<QRect>& reference, QSize screen, QSize box);

// As PlaceDialogAt, but the box may reach the bottom of the screen (no 60-pixel margin).
QPoint CentreOver(const std::optional<QRect>& reference, QSize screen, QSize window);
