/*
 * Holds the English message texts and the live table that starts as a copy of them, and fills the
 * "?" places in those texts. It also decodes the message boxes' flag words and answers and places
 * the boxes on the screen. EnglishTexts never changes. MessageTexts is built from it at start, and
 * RestoreEnglishTexts() builds it again, so translations only ever replace entries of
 * MessageTexts. MessageText and EnglishMessageText return an empty text for an index outside the
 * table. TranslatedRangeHint uses both tables to swap an English prefix for its current wording.
 */
#include "core/MessageTexts.h"

#include <cmath>

namespace {

// The position in this table is the number callers pass to MessageText, so entries keep their
// places, including the empty ones. A "?" in a text is a place that ReplaceMark or FillMarks
// fills, and "\r" splits a text into lines.
const char16_t* const EnglishTexts[MessageTextCount] = {
    /*   0 */ u"Could not access data in the file '?'.",
    /*   1 */ u"The file '?' has changed. Do you want to save the changes?",
    /*   2 */ u"",
    /*   3 */ u"The file has been saved.",
    /*   4 */ u"",
    /*   5 */ u"",
    /*   6 */ u"",
    /*   7 */ u"",
    /*   8 */ u"Drive ? is not acceptable.",
    /*   9 */ u"",
    /*  10 */ u"Supervisor",
    /*  11 */ u"Technician",
    /*  12 */ u"Operator",
    /*  13 */ u"",
    /*  14 */ u"",
    /*  15 */ u"",
    /*  16 */ u"Unable to print. There is no printer driver installed.",
    /*  17 */ u"Incorrect Passcode.",
    /*  18 */ u"All fields must be filled!",
    /*  19 */ u"Passcode confirmation failed.",
    /*  20 */ u"Only 6 character Passcodes are acceptable.",
    /*  21 */ u"No Marks to Process.",
    /*  22 */ u"Are you sure that you want to clear the log?",
    /*  23 */ u"Continue with download?",
    /*  24 */ u"Log Clearing is Disabled.",
    /*  25 */ u"",
    /*  26 */ u"",
    /*  27 */ u"Attempting to connect. Please wait.",
    /*  28 */ u"Uploading. Please wait.",
    /*  29 */ u"Downloading. Please wait.",
    /*  30 */ u"Getting CP List.",
    /*  31 */ u"Getting CP List Count.",
    /*  32 */ u"Disconnecting. Please wait.",
    /*  33 */ u"Connect: ? on line. Version:",
    /*  34 */ u"More than one Control panel with the same ID or IP address are not acceptable.\rDo you want to proceed?",
    /*  35 */ u"Control Panel ID or Password could be changed. Until update them in the ORVA CP will lose connection with it.\rDo you want to proceed?",
    /*  36 */ u"?% Complete.",
    /*  37 */ u"There is nothing to print.",
    /*  38 */ u"",
    /*  39 */ u"Save as File",
    /*  40 */ u"Open File",
    /*  41 */ u"The files already exist. Replace existing files?",
    /*  42 */ u"Sending Command.",
    /*  43 */ u"OK",
    /*  44 */ u"Cancel",
    /*  45 */ u"Yes",
    /*  46 */ u"No",
    /*  47 */ u"Close",
    /*  48 */ u"Offline",
    /*  49 */ u"Wrong file format.",
    /*  50 */ u"Value Range",
    /*  51 */ u"Character Range",
    /*  52 */ u"The log is empty!",
    /*  53 */ u"Log Uploaded:",
    /*  54 */ u"Logged on with ? access.",
    /*  55 */ u"Online",
    /*  56 */ u"Logged Off",
    /*  57 */ u"Logged On",
    /*  58 */ u"No Changes to Download.",
    /*  59 */ u"Uploading Control Panel Modules Version.",
    /*  60 */ u"Translation Utility access is not allowed.",
    /*  61 */ u"URL could not be Found. Please check the URL and try again.",
    /*  62 */ u"Access Denied. Please check the Name and the Password and try again.",
    /*  63 */ u"File has been opened by another user. Access denied.",
    /*  64 */ u"Distribute Data to CP '?'. Please wait.\r? of ? complete.",
    /*  65 */ u"Invalid CP '?' Request or Data.",
    /*  66 */ u"CP '?' Request General Error.",
    /*  67 */ u"CP '?' Access is not available.",
    /*  68 */ u"Empty CP '?' Response.",
    /*  69 */ u"You are about to overwrite all registered devices.",
    /*  70 */ u"Downloading registered devices Serial Numbers...",
    /*  71 */ u"Logging on. Please wait.",
    /*  72 */ u"Connecting. Please wait.",
    /*  73 */ u"Connected Control Panel (Version) is not supported.",
    /*  74 */ u"Please, try again later.",
    /*  75 */ u"Printer Error.",
    /*  76 */ u"The application cannot find user's default codes file '?'.",
    /*  77 */ u"User Code '?' is wrong in user's default codes file '?'.",
    /*  78 */ u"Master or Installer Code missing in user's default codes file '?'.",
    /*  79 */ u"Duplicated User Code '?' in user's default codes file '?'.",
    /*  80 */ u"Missing or Duplicated User Code Identifier '?' in user's default codes file '?'.",
    /*  81 */ u"Are you sure that you want to delete all current codes and restore default codes?",
    /*  82 */ u"The default codes have not been restored.",
    /*  83 */ u"",
    /*  84 */ u"All Keypad Tones can not be disabled.",
    /*  85 */ u"Inappropriate Cross Zoning Zones' Type.",
    /*  86 */ u"Change will disable Cross Zoning. Do you want to continue?",
    /*  87 */ u"Compare is not relevant.",
    /*  88 */ u"Incorrect IP address.",
    /*  89 */ u"Values '1' and '2' are not acceptable.",
    /*  90 */ u"CP does not support the selected language !",
    /*  91 */ u"CP does not support the selected default !",
    /*  92 */ u"Please check if parameter '?' corresponds to parameter '?'.",
    /*  93 */ u"Access Denied. User '?' has been temporarily locked due to an excessive number of consecutive login failures. Please, try again later.",
    /*  94 */ u"'?' should not be greater then '?'.",
    /*  95 */ u"Reg. Number '?' already exists. Enter a different number.",
    /*  96 */ u"Reg. Number '?' is wrong.",
    /*  97 */ u"You intend to modify Registered Device number.",
    /*  98 */ u"'?' Zone already exists. Enter a different Zone Type.",
    /*  99 */ u"The files differ in areas unused for parameters and can be considered equal.",
    /* 100 */ u"Uploading Parameters. Please wait.",
    /* 101 */ u"Uploading Log. Please wait.",
    /* 102 */ u"Camera's zone assignment shall be adjusted. Please, verify the result.",
    /* 103 */ u"There are no Translation files to export.",
    /* 104 */ u"Installer",
    /* 105 */ u"The specified CP does not exist on ORVA database.",
    /* 106 */ u"The specified CP has been already assigned.",
    /* 107 */ u"The CP serial number is incorrect.",
    /* 108 */ u"Your account is not of Installer type, or isn't assigned to any CP group by the parent distributor.",
    /* 109 */ u"Your distributor does not allow the addition of control panels for your account.",
    /* 110 */ u"The CP was successfully added.",
    /* 111 */ u"Operation refused. The maximum number of control panels for the target group exceeded.",
    /* 112 */ u"There are offline Data available. Do you want to view them?",
    /* 113 */ u"Peripheral SN changes will be downloaded. Do you want to continue?",
};

// Converts every UTF-16 literal into a QString. This gives both the first value of MessageTexts
// and the copy RestoreEnglishTexts assigns.
std::array<QString, MessageTextCount> englishTable()
{
    std::array<QString, MessageTextCount> table;
    for (int i = 0; i < MessageTextCount; ++i)
        table[i] = QString::fromUtf16(EnglishTexts[i]);
    return table;
}

bool validIndex(int index) { return index >= 0 && index < MessageTextCount; }

// Centres `box` over `reference` and keeps it on the screen, `bottomMargin` pixels above its
// bottom edge. Halves are rounded toward zero, as integer division does.
QPoint placeBox(const std::optional<QRect>& reference, QSize screen, QSize box, int bottomMargin)
{
    // Without a reference rectangle, the box is centred over the whole screen, taken as starting
    // at (0, 0).
    const QRect ref = reference.value_or(QRect(QPoint(0, 0), screen));
    // Integer halves of the difference, for example a reference with top 100 and height 600 and a
    // box of height 120 gives top 100 + 240 = 340. A box taller than the reference gives a
    // negative half, so it starts above the reference.
    int top = ref.top() + (ref.height() - box.height()) / 2;
    int left = ref.left() + (ref.width() - box.width()) / 2;
    // The bottom clamp leaves `bottomMargin` free. With a screen height of 768, a margin of 60 and
    // a box height of 120, any top above 588 becomes 588.
    if (top + box.height() > screen.height() - bottomMargin)
        top = screen.height() - bottomMargin - box.height();
    // The top clamp comes after the bottom clamp, so a box taller than the room left ends up at 0
    // with its bottom running into the margin, not off the top of the screen.
    if (top < 0) top = 0;
    // The right edge has no margin. With a screen width of 1024 and a box width of 360, any left
    // above 664 becomes 664, and then a negative left becomes 0.
    if (left + box.width() > screen.width())
        left = screen.width() - box.width();
    if (left < 0) left = 0;
    return QPoint(left, top);
}

} // namespace

// Entries are replaced by the translation code; the English originals stay in EnglishTexts.
std::array<QString, MessageTextCount> MessageTexts = englishTable();

QString MessageText(int index)
{
    // Out-of-range indexes, negative ones included, give an empty QString rather than touching the
    // array.
    return validIndex(index) ? MessageTexts[index] : QString();
}

QString EnglishMessageText(int index)
{
    // Reads the constant table, so the result does not depend on which language is loaded.
    return validIndex(index) ? QString::fromUtf16(EnglishTexts[index]) : QString();
}

void RestoreEnglishTexts()
{
    MessageTexts = englishTable();
}

QString ReplaceMark(const QString& text, const QString& value)
{
    // Only the first "?" is replaced. A text with several places needs one call per place, left to
    // right.
    const qsizetype at = text.indexOf(u'?');
    if (at < 0) return text;
    QString result = text;
    return result.replace(at, 1, value);
}

QString ReplaceMark(const QString& text, int value)
{
    return ReplaceMark(text, QString::number(value));
}

// Each search starts in the original `text` after the last place filled, so a "?" inside an
// inserted value is copied as it is. For example, "CP '?' ? of ?" with values {"A?", "3"} gives
// "CP 'A?' 3 of ?".
QString FillMarks(const QString& text, const QStringList& values)
{
    QString result;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(u'?', from);
        // With more values than places, the loop stops at the first failed search and the
        // remaining values are dropped.
        if (at < 0) break;
        result += QStringView(text).mid(from, at - from);
        result += value;
        from = at + 1;
    }
    // Appends everything after the last place filled, including any "?" places that had no value.
    result += QStringView(text).mid(from);
    return result;
}

MsgKind MsgKindFromInt(int kind)
{
    // The range 0 to 4 matches the enum's numbers. Any other number becomes Plain, the same as 4.
    return kind >= 0 && kind <= 4 ? static_cast<MsgKind>(kind) : MsgKind::Plain;
}

AskMsgStyle DecodeAskMsgFlags(unsigned flags)
{
    AskMsgStyle style{MsgButtons::None, MsgKind::Plain};
    // Only the low four bits choose the buttons. For example, flags 0x34 give Yes/No, and low bits
    // of 1, 2 or 5 to 15 leave None.
    switch (flags & 0x0F) {
    case MsgButtonsOk: style.buttons = MsgButtons::Ok; break;
    case MsgButtonsYesNoCancel: style.buttons = MsgButtons::YesNoCancel; break;
    case MsgButtonsYesNo: style.buttons = MsgButtons::YesNo; break;
    default: break;
    }
    // Only bits 0xF0 choose the type, so 0x34 gives Warning. Bits above 0xFF are ignored by both
    // switches.
    switch (flags & 0xF0) {
    case MsgTypeError: style.kind = MsgKind::Error; break;
    case MsgTypeConfirmation: style.kind = MsgKind::Confirmation; break;
    case MsgTypeWarning: style.kind = MsgKind::Warning; break;
    case MsgTypeInformation: style.kind = MsgKind::Information; break;
    default: break;
    }
    return style;
}

int AskMsgAnswer(MsgButton pressed)
{
    switch (pressed) {
    case MsgButton::Ok: return AnswerOk;
    case MsgButton::Cancel: return AnswerCancel;
    case MsgButton::Yes: return AnswerYes;
    case MsgButton::No: return AnswerNo;
    // Closing the box any other way answers AnswerNone (0).
    case MsgButton::Other: break;
    }
    return AnswerNone;
}

QSize MessageBoxSize(double dpi)
{
    const double scale = dpi / 96.0;
    // Scales from 96 dots per inch and rounds to the nearest pixel. For example, 144 dpi gives a
    // scale of 1.5 and a size of 540 x 180, and 120 dpi gives 450 x 150.
    return QSize(int(std::lround(360 * scale)), int(std::lround(120 * scale)));
}

QPoint PlaceDialogAt(const std::optional<QRect>& reference, QSize screen, QSize box)
{
    return placeBox(reference, screen, box, 60);
}

QPoint CentreOver(const std::optional<QRect>& reference, QSize screen, QSize window)
{
    return placeBox(reference, screen, window, 0);
}

QString TranslatedRangeHint(const QString& hint)
{
    // Tries texts 50 and then 51. The first English prefix that matches is swapped for the current
    // entry, and the rest of the hint is kept. For example, if entry 50 holds "W", then "Value
    // Range 0-99" becomes "W 0-99". A hint matching neither comes back unchanged.
    for (const int index : {50, 51}) {
        const QString english = EnglishMessageText(index);
        if (hint.startsWith(english)) return MessageText(index) + hint.mid(english.size());
    }
    return hint;
}
