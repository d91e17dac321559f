/*
 * Shared helpers: text tidying and bit-mask parsing, short date-time formatting from a locale
 * pattern, temperature conversion, range-list lookup, key filtering for input boxes, and CSV cell
 * quoting. It also holds waits that keep the main thread's event loop running and packing of
 * values into bit groups of the Temp buffer. The functions are independent of one another, apart
 * from the formatting and key-filter helpers each building on private helpers defined just above
 * them.
 */
#include "core/CommFunc.h"

#include "core/MessageTexts.h"
#include "params/Convert.h"
#include "params/DataInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <thread>

// Every "&" and "." is removed, so "&Open..." becomes "Open".
QString StripAmpDot(const QString& text)
{
    QString result = text;
    result.remove(u'&');
    result.remove(u'.');
    return result;
}

// The first character is bit 7 and any character other than "1" counts as 0; "00000101" gives 5,
// and a length other than 8 gives 0.
uint8_t MaskValue(QByteArrayView bits)
{
    if (bits.size() != 8) return 0;
    uint8_t value = 0;
    for (char c : bits)
        value = uint8_t(value << 1) | (c == '1' ? 1 : 0);
    return value;
}

namespace {

// Removes every `letter` from `pattern`; returns where the last of them stood in the shortened
// pattern, or -1 when there was none.
qsizetype removeLetter(QString& pattern, QChar letter)
{
    // Example: removing "y" from "dd.MM.yyyy" finds the last at 9 with 3 before it, so the result
    // is 6, the end of "dd.MM.".
    const qsizetype last = pattern.lastIndexOf(letter);
    if (last < 0) return -1;
    const qsizetype before = QStringView(pattern).left(last).count(letter);
    pattern.remove(letter);
    return last - before;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

// Expands %d, %m, %Y, %H and %M; everything else is copied as it is.
QString expandTimePattern(const QString& pattern, const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // When "%" is followed by any other character, or ends the pattern, it is copied as it is.
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        QString field;
        if (c == u'%') {
            if (next == u'd') field = twoDigits(date.day());
            else if (next == u'm') field = twoDigits(date.month());
            else if (next == u'Y') field = QString::number(date.year()).rightJustified(4, u'0');
            else if (next == u'H') field = twoDigits(clock.hour());
            else if (next == u'M') field = twoDigits(clock.minute());
        }
        if (field.isNull()) {
            result += c;
        } else {
            result += field;
            // Skips the directive letter that was just expanded.
            ++i;
        }
    }
    return result;
}

} // namespace

// Each of d, M and y collapses to one directive at its last letter's place: "dd.MM.yyyy" becomes
// "%d.%m.%Y", with FmtNoYear "%d.%m", and without FmtNoTime " %H:%M" is appended.
QString FormatShortDateTime(const QDateTime& time, int flags, const QString& shortDatePattern)
{
    QString pattern = shortDatePattern;
    if (const qsizetype at = removeLetter(pattern, u'd'); at >= 0) pattern.insert(at, u"%d");
    if (const qsizetype at = removeLetter(pattern, u'M'); at >= 0) pattern.insert(at, u"%m");
    if (const qsizetype at = removeLetter(pattern, u'y'); at >= 0) {
        if (!(flags & FmtNoYear))
            pattern.insert(at, u"%Y");
        else if (!pattern.isEmpty())
            pattern.remove(at > 0 ? at - 1 : 0, 1); // the year's separator goes with it
    }
    if (!(flags & FmtNoTime)) pattern += u" %H:%M";
    // Single quotes, used for literal text in locale patterns, are removed after expansion.
    return expandTimePattern(pattern, time).remove(u'\'');
}

QString FormatShortDateTime(const QDateTime& time, int flags)
{
    return FormatShortDateTime(time, flags, SystemShortDatePattern());
}

QString SystemShortDatePattern()
{
    const QLocale system = QLocale::system();
    // The C locale gets an ISO-style pattern instead of its own.
    if (system.language() == QLocale::C) return QStringLiteral("yyyy-MM-dd");
    return system.dateFormat(QLocale::ShortFormat);
}

int CharsetClass(int languageCode)
{
    switch (languageCode) {
    case 4: return 4;
    case 20: return 20;
    case 15:
    // Codes 15 and 33 share class 16, and any unlisted code gives 1.
    case 33: return 16;
    default: return 1;
    }
}

int CelsiusFahrenheit(int t, bool toFahrenheit)
{
    // Widening to long long keeps 9 * t and 5 * t from overflowing.
    const long long v = t;
    if (toFahrenheit) return int(9 * v / 5 + 32);
    const long long n = 5 * v - 160;
    long long q = n / 9;
    // Fahrenheit-to-Celsius rounds any remainder away from zero: 33 gives 5 / 9, which becomes 1,
    // and 31 gives -5 / 9, which becomes -1. Celsius-to-Fahrenheit truncates.
    if (n % 9 != 0) q += n < 0 ? -1 : 1;
    return int(q);
}

namespace {

// True when one entry of a FindRangeLine line holds `value`.
bool entryHolds(QStringView entry, int value)
{
    if (!entry.startsWith(u'[')) return StrToInt(entry) == value;
    // Search the dash after the first number's first character, so that "[-5-3]" reads as -5..3.
    const qsizetype dash = entry.indexOf(u'-', 2);
    if (dash < 0) return false;
    qsizetype close = entry.indexOf(u']', dash + 1);
    // A missing "]" reads the second number to the end of the entry.
    if (close < 0) close = entry.size();
    const int first = StrToInt(entry.mid(1, dash - 1).trimmed());
    const int last = StrToInt(entry.mid(dash + 1, close - dash - 1).trimmed());
    return value >= first && value <= last;
}

} // namespace

// Returns the index of the first line in which any comma-separated entry holds value: for ["1,3",
// "[5-9]"], 6 gives 1 and 4 gives -1.
int FindRangeLine(int value, const QStringList& list)
{
    for (qsizetype line = 0; line < list.size(); ++line) {
        for (QStringView entry : QStringView(list[line]).split(u',')) {
            entry = entry.trimmed();
            if (!entry.isEmpty() && entryHolds(entry, value)) return int(line);
        }
    }
    return -1;
}

QByteArray BytesToText(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::vector<uint8_t> TextToBytes(const QByteArray& text)
{
    const auto* data = reinterpret_cast<const uint8_t*>(text.constData());
    return std::vector<uint8_t>(data, data + text.size());
}

namespace {

struct CharRange {
    char16_t from;
    char16_t to;
};

// Reads the entries "[c]" and "[a-b]" of an allowed text. Entries are read by position, so the
// comma in "[,]" and a dash in "[-]" are characters, not separators.
std::vector<CharRange> allowedRanges(const QString& allowed)
{
    std::vector<CharRange> ranges;
    const qsizetype n = allowed.size();
    for (qsizetype i = 0; i < n;) {
        // Any character that does not start a well-formed entry is skipped one by one.
        if (allowed[i] == u'[' && i + 2 < n && allowed[i + 2] == u']') {
            ranges.push_back({allowed[i + 1].unicode(), allowed[i + 1].unicode()});
            i += 3;
        } else if (allowed[i] == u'[' && i + 4 < n && allowed[i + 2] == u'-' && allowed[i + 4] == u']') {
            ranges.push_back({allowed[i + 1].unicode(), allowed[i + 3].unicode()});
            i += 5;
        } else {
            ++i;
        }
    }
    return ranges;
}

bool isAlwaysPassingKey(QChar key)
{
    // These control keys pass whatever the allowed text says.
    switch (key.unicode()) {
    case 0x03: // Ctrl+C
    case 0x16: // Ctrl+V
    case 0x1A: // Ctrl+Z
    case 0x1B: // Esc
    case 0x09: // Tab
    case 0x0D: // Enter
    case 0x08: // Backspace
        return true;
    default:
        return false;
    }
}

} // namespace

bool KeyFilterAllows(QChar key, const QString& allowed, bool boxFull)
{
    // A full box lets every key through, and so do the control keys.
    if (boxFull || isAlwaysPassingKey(key)) return true;
    for (const CharRange& range : allowedRanges(allowed))
        if (key.unicode() >= range.from && key.unicode() <= range.to) return true;
    return false;
}

QString KeyFilterMessage(QChar key, const QString& allowed)
{
    // FillMarks, so that a refused "?" key does not take the place meant for the allowed text.
    return FillMarks(QStringLiteral("'?' is not a valid character. The allowed range is ?."),
                     {QString(key), allowed});
}

bool IsMainThread()
{
    // Without an application instance no thread counts as the main thread.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void PauseMs(int ms, char mode)
{
    QElapsedTimer clock;
    clock.start();
    // Mode N polls about once a millisecond and processes events only on the main thread; any
    // other mode blocks the thread.
    if (mode == 'N') {
        const bool mainThread = IsMainThread();
        while (clock.elapsed() < ms) {
            if (mainThread) QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return;
    }
    // Sleep through most of the wait, then spin for the last stretch so that it ends on time.
    const qint64 end = qint64(ms) * 1'000'000;
    constexpr qint64 spin = 2'000'000;
    // The remaining time is measured again after each sleep, because sleep_for can wake early or
    // late; with ms 10 it sleeps until about 2 ms remain.
    for (qint64 left = end - clock.nsecsElapsed(); left > spin; left = end - clock.nsecsElapsed())
        std::this_thread::sleep_for(std::chrono::nanoseconds(left - spin));
    while (clock.nsecsElapsed() < end) {
    }
}

void WaitAndProcess()
{
    // Off the main thread it only sleeps 5 ms.
    if (!IsMainThread()) {
        QThread::msleep(5);
        return;
    }
    // The timer bounds the wait, so a caller waiting for a flag that another thread sets without
    // posting an event still looks at it again soon.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(20);
    // Blocks until an event arrives; the timer's own timeout is such an event, so this returns
    // within about 20 ms.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Handles whatever else arrived while waking.
    QCoreApplication::processEvents();
}

void ProcessAndSleep()
{
    if (IsMainThread()) QCoreApplication::processEvents();
    QThread::msleep(5);
}

// toTemp spreads value in groups of width bits into bytes first..last at bit shift, lowest group
// first; otherwise it gathers them back with the last byte most significant. Example: width 4,
// shift 3, value 0x21 puts 1 into bits 3-6 of temp[first] and 2 into those of temp[first+1].
void MoveTempBits(int& value, int width, int first, int last, bool toTemp, int shift, uint8_t* temp,
                  int tempSize)
{
    if (width < 0 || width > 32 || shift < 0 || shift > 7)
        throw std::invalid_argument("MoveTempBits: width or shift out of range");
    // An empty range (first > last) passes even with a null buffer and then changes nothing.
    if (first <= last && (first < 0 || last >= tempSize || !temp))
        throw std::out_of_range("MoveTempBits: bytes outside the buffer");
    // Shifting a 64-bit one keeps width 32 well defined: m becomes 0xFFFFFFFF, and width 0 gives
    // 0.
    const uint64_t m = (uint64_t(1) << width) - 1;
    if (toTemp) {
        const uint64_t v = uint32_t(value);
        // The mask is cut to 8 bits, so groups reaching past bit 7 lose their high bits.
        const auto byteMask = uint8_t(m << shift);
        for (int i = first; i <= last; ++i) {
            const uint64_t bit = uint64_t(width) * uint64_t(i - first);
            // Groups starting at bit 64 or beyond write zeros.
            const uint64_t group = bit < 64 ? (v >> bit) & m : 0;
            temp[i] = uint8_t((temp[i] & ~byteMask) | (uint8_t(group << shift) & byteMask));
        }
        return;
    }
    uint64_t v = 0;
    for (int i = last; i >= first; --i)
        v = (v << width) | ((uint64_t(temp[i]) >> shift) & m);
    // Only the low 32 bits of the gathered value are kept.
    value = int(uint32_t(v));
}

void MoveTempBits(int& value, int width, int first, int last, bool toTemp, int shift, TDataInfo& temp)
{
    MoveTempBits(value, width, first, last, toTemp, shift, temp.Buffer(), temp.bufferSize());
}

// Cells starting with =, +, - or @, or holding the separator, a quote, CR or LF are quoted with
// inner quotes doubled; those with a leading formula character also get an apostrophe inside the
// quotes: "=1+2" becomes "'=1+2" in quotes.
QString CsvCell(const QString& text, QChar separator)
{
    const bool formula = !text.isEmpty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' || text[0] == u'@');
    const bool quoted = formula || text.contains(separator) || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) return text;
    QString cell = text;
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + (formula ? QStringLiteral("'") : QString()) + cell + u'"';
}
