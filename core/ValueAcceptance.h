#pragma once
// Whether a text is accepted as the value of a parameter item: the allowed characters, the
// length, the range of integers and the duplicates among sibling items. The edit box and the
// command-line tool ask the same functions, so neither can write what the other refuses.

#include <QString>
#include <QStringList>
#include <optional>

class TParameter;

// The seven texts of the edit-box messages, by index (index 3 is the heading of the item-number
// column of parameter grids). The windows keep a translatable copy of them.
enum ParEditMsgIndex : int {
    PemBadChar = 0,
    PemBadEntry = 1,
    PemBadValue = 2,
    PemNumberHeading = 3,
    PemTooShort = 4,
    PemCodeLength = 5,
    PemDuplicate = 6,
};
QStringList DefaultParEditMsgs();

// Why a value is refused.
enum class ValueRefusal {
    None,
    BadCharacter,  // a character outside the allowed range
    NotInList,     // a value-list parameter takes only the names of its lines
    TooLong,       // more than MaxLength characters
    OutOfRange,    // not an integer from MinValue to MaxValue
    TooShort,      // fewer than MinLength characters
    Duplicate,     // equals (or, by the prefix rules, clashes with) a sibling item
};

struct ValueVerdict {
    ValueRefusal refusal = ValueRefusal::None;
    // The edit-box message to show (ParEditMsgIndex), or -1 when the box has none for it.
    int message = -1;
    // The values for the message's '?' marks, in order (for TooLong: the maximum length; for
    // NotInList: the list's lines).
    QStringList marks;
    // The text to write: an empty integer entry becomes "0".
    QString text;

    bool accepted() const { return refusal == ValueRefusal::None; }
};

// The message of a refusal, from `texts` (the edit-box messages) or, for the refusals the edit
// box never meets, a plain text of its own.
QString VerdictText(const ValueVerdict& verdict, const QStringList& texts);

// Limits of one field item that depend on other fields (the minimum of the seconds while the
// minutes are 0, the longest passcode of one user, the characters of an account for its
// protocol). The field rules compute them when a cell is selected and hand them to whoever
// checks the entry; the parameter row keeps the limits loading gave it. A limit not set here is
// the row's own.
struct FieldLimits {
    std::optional<int> minValue;
    std::optional<int> maxValue;
    std::optional<int> maxLength;
    std::optional<QString> firstRange;  // replaces the first line of the row's Range

    int MinValue(const TParameter& param) const;
    int MaxValue(const TParameter& param) const;
    int MaxLength(const TParameter& param) const;
    QStringList Range(const TParameter& param) const;
};

// The characters that apply to typed text: the parameter's Range, or "[0-9]" for an integer
// without one. The parameter itself is never changed.
QStringList EffectiveRange(const TParameter& param, const FieldLimits& limits = {});

// One typed character: refused with message 0 (the key and the Range's first line) when Range
// has lines, or message 1 (the key) for an integer without Range.
ValueVerdict AcceptKey(const TParameter& param, QChar key, const FieldLimits& limits = {});

// The other items an entry must differ from. `code` is the low byte of the box's DifferIndex:
// 0 no check; in a grid 'e', 'f' and 'g' are prefix rules ('e': an entry reading as the number
// 0 never clashes; 'g': only texts longer than 2 characters clash), any other code (and every
// code among single boxes) means equal texts clash. `values` are the other items' values, as
// the caller chose them (marked ones in marking mode, stored or shown texts).
struct DifferPeers {
    int code = 0;
    bool prefixRules = false;  // the items are the rows of a grid column
    QStringList values;
};

// What a typed entry meets when the box is left: the integer range (an empty integer entry
// reads as 0), the minimum length and the duplicates, in that order, the first refusal ending
// the checks. Its characters were checked key by key while typing.
ValueVerdict AcceptEntry(const TParameter& param, const QString& text, const DifferPeers& peers = {},
                         const FieldLimits& limits = {});

// A whole text from elsewhere (the command line): a value-list parameter takes one of its
// names; any other is checked for its characters and maximum length first, then as an entry.
ValueVerdict AcceptValue(const TParameter& param, const QString& text, const DifferPeers& peers = {},
                         const FieldLimits& limits = {});

// Whether item `item` of `param` holds a value its box accepts, as stored in the image.
bool StoredValueValid(TParameter& param, int item);
// Writes the lowest value item `item` accepts: a value list's line of the lowest value, an
// integer's MinValue (0 when it allows 0), an empty text otherwise.
void WriteLowestValidValue(TParameter& param, int item);
// The line of the parameter's value list with the lowest value that is not negative; -1 when the
// list has none.
int LowestValueLine(const TParameter& param);
