#pragma once
// Small shared operations: texts and numbers, the keystroke filter's decision, waiting with and
// without event processing, and the bit-group transfer between packed values and `Temp`.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TDataInfo;

// Removes every "&" and "." (turns a menu caption into a dialog caption).
QString StripAmpDot(const QString& text);

// The byte spelled by eight "0"/"1" characters, most significant bit first; any other length
// gives 0. A character other than "1" counts as a clear bit.
uint8_t MaskValue(QByteArrayView bits);

// FormatShortDateTime flags.
enum ShortDateTimeFlag : int {
    FmtNoTime = 1,
    FmtNoYear = 2,
};

// Date and time in the order of the short date pattern `shortDatePattern` (letters d, M and y),
// with two-digit day, month, hour and minute and a four-digit year. FmtNoTime leaves out the
// time, FmtNoYear the year and the separator before it. Quotes are removed from the result.
QString FormatShortDateTime(const QDateTime& time, int flags, const QString& shortDatePattern);
// As above with the system's short date pattern.
QString FormatShortDateTime(const QDateTime& time, int flags);
// The short date pattern of the user's locale. The C locale (LANG=C, no locale set up) has no
// numeric short date of its own: there the dates are written year first ("yyyy-MM-dd"), which
// reads the same everywhere.
QString SystemShortDatePattern();

// Character-set class of a language code: 4 -> 4, 20 -> 20, 15 and 33 -> 16, others -> 1.
int CharsetClass(int languageCode);

// Converts a temperature: to Fahrenheit 9t/5 + 32; to Celsius (5t - 160)/9 rounded away from zero
// whenever the division leaves a remainder.
int CelsiusFahrenheit(int t, bool toFahrenheit);

// Index of the first line of `list` holding `value`, or -1. Each line is a comma-separated list of
// single numbers and ranges "[first-last]" (first may be negative: "[-5-3]"); an entry "[...]"
// without "-" and an empty entry are skipped. A number that cannot be read raises EConvertError.
int FindRangeLine(int value, const QStringList& list);

// Copies bytes one to one between the service's byte arrays and 8-bit texts.
QByteArray BytesToText(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> TextToBytes(const QByteArray& text);

// Keystroke filter for plain edit boxes. `allowed` is a comma-separated list of entries "[c]"
// (one character; "[,]" is the comma) and "[a-b]" (a range, inclusive), e.g. "[0-9],[A-F]".
// Keys arrive as characters, control keys as their control codes. Ctrl+C, Ctrl+V, Ctrl+Z, Esc,
// Tab, Enter and Backspace always pass, and so does every key while the box is full.
bool KeyFilterAllows(QChar key, const QString& allowed, bool boxFull);
// The message shown for a refused key: "'<key>' is not a valid character. The allowed range is
// <allowed>."
QString KeyFilterMessage(QChar key, const QString& allowed);

// Waits `ms` milliseconds. Mode 'N' loops on the clock, processing the application's events on
// each pass when called on the main thread; any other mode waits precisely without processing.
void PauseMs(int ms, char mode);

// On the main thread: waits for the next event (at most a short while), then processes all
// pending events. Elsewhere it only pauses briefly.
void WaitAndProcess();

// Processes pending events (on the main thread only), then sleeps 5 ms.
void ProcessAndSleep();

// True when called on the thread of the application object.
bool IsMainThread();

// Moves a value between a packed number and one group of `width` bits per byte of `temp`, at bit
// position `shift` of bytes first..last; byte `first` holds the least significant group.
// toTemp writes the groups of `value` (other bits of the bytes stay); otherwise `value` is read
// back from them. Raises std::out_of_range when first..last leaves the buffer and
// std::invalid_argument for a width outside 0..32 or a shift outside 0..7.
void MoveTempBits(int& value, int width, int first, int last, bool toTemp, int shift, uint8_t* temp,
                  int tempSize);
// The same on the buffer of an image (`Temp` in the data module).
void MoveTempBits(int& value, int width, int first, int last, bool toTemp, int shift, TDataInfo& temp);

// One cell of a separated-values line as spreadsheets read it back: quoted (quotes doubled) when
// it holds the separator, a quote or a line break, and a text starting with "=", "+", "-" or "@"
// gets a leading apostrophe inside quotes so that it is never taken for a formula (panel texts
// come from the field).
QString CsvCell(const QString& text, QChar separator);
