/*
 * Converts between Unicode text and the panel's code pages: 1255, 1251 and GB2312 (20936), with
 * 1252 for any other number. Each single-byte page is turned once, lazily, into a 256-entry decode
 * table and a reverse hash, and converted afterwards by look-up; GB2312 runs through iconv over
 * the whole buffer each time. Input that cannot be converted becomes a replacement character when
 * decoding and '?' when encoding, and missingCharacters relies on that '?' to find the characters
 * a page cannot hold.
 */
#include "params/CodePage.h"

#include <QHash>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace {

const char* iconvName(int codePage)
{
    // Any unknown number falls back to CP1252, as it does in singleBytePage and pageName.
    switch (codePage) {
    case 1255: return "CP1255";
    case 1251: return "CP1251";
    case 20936: return "GB2312";
    default: return "CP1252";
    }
}

// Only GB2312 is multi-byte; every other number, unknown ones included, goes through a single-byte
// table.
bool isSingleByte(int codePage) { return codePage != 20936; }

// A single-byte page as two tables, built once through iconv so the hot path of reading and
// writing texts costs a table look-up per character.
struct SingleBytePage {
    std::array<char16_t, 256> decode{};
    QHash<char16_t, char> encode;
};

SingleBytePage buildPage(int codePage)
{
    SingleBytePage page;
    iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage));
    // A byte that iconv rejects, or that yields anything but exactly one UTF-16 unit, decodes to
    // the code unit of equal value; if iconv_open failed, every byte does.
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char16_t out = 0;
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(&out);
        size_t outLeft = sizeof out;
        // Some pages (1255) hold a character back for composition until flushed.
        const bool ok = cd != iconv_t(-1) && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1) && outLeft == 0;
        page.decode[b] = ok ? out : char16_t(b);
        // Resets the conversion state so a character held back for one byte cannot leak into the
        // next.
        if (cd != iconv_t(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
    // The first byte that decodes to a character wins, so control bytes keep their own values.
    for (int b = 255; b >= 0; --b) page.encode.insert(page.decode[b], char(b));
    return page;
}

const SingleBytePage& singleBytePage(int codePage)
{
    static std::once_flag once[3];
    static SingleBytePage pages[3];
    // Slot 0 serves 1252 and every unknown page, 1 serves 1255, 2 serves 1251; call_once builds
    // each table at most once, even on concurrent first use.
    const int slot = codePage == 1255 ? 1 : codePage == 1251 ? 2 : 0;
    const int page = slot == 1 ? 1255 : slot == 2 ? 1251 : 1252;
    std::call_once(once[slot], [&] { pages[slot] = buildPage(page); });
    return pages[slot];
}

// Runs iconv over a whole buffer; an input sequence that cannot be converted is replaced by
// `replacement` (already in the target encoding) and skipped by `skip` bytes.
QByteArray convertAll(const char* to, const char* from, const char* data, size_t length,
                      const QByteArray& replacement, size_t skip)
{
    QByteArray out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return out;
    // Starts at four output bytes per input byte plus 16; on E2BIG the buffer doubles and iconv
    // resumes where output stopped.
    out.resize(qsizetype(length * 4 + 16));
    char* inPtr = const_cast<char*>(data);
    size_t inLeft = length;
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
        if (errno == E2BIG) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: replace the offending unit and go on.
        if (outLeft < size_t(replacement.size())) {
            const qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
        }
        memcpy(outPtr, replacement.constData(), size_t(replacement.size()));
        outPtr += replacement.size();
        outLeft -= size_t(replacement.size());
        // Drops `skip` input bytes per bad unit: 1 when decoding GB2312, 2 (one UTF-16 unit) when
        // encoding; min keeps the step inside the remaining input.
        const size_t step = std::min(skip, inLeft);
        inPtr += step;
        inLeft -= step;
    }
    // Trims to the bytes actually written; an iconv_open failure returns an empty array.
    out.resize(outPtr - out.data());
    iconv_close(cd);
    return out;
}

} // namespace

namespace CodePage {

QString toUnicode(int codePage, const char* bytes, qsizetype length)
{
    if (length <= 0) return {};
    if (isSingleByte(codePage)) {
        const auto& table = singleBytePage(codePage).decode;
        QString text(length, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        // The cast to unsigned char makes bytes 128 to 255 index the table instead of going
        // negative.
        for (qsizetype i = 0; i < length; ++i) out[i] = table[static_cast<unsigned char>(bytes[i])];
        return text;
    }
    const QByteArray utf16 = convertAll("UTF-16LE", iconvName(codePage), bytes, size_t(length),
                                        QByteArray("\xFD\xFF", 2), 1);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray fromUnicode(int codePage, QStringView text)
{
    if (text.isEmpty()) return {};
    if (isSingleByte(codePage)) {
        const auto& table = singleBytePage(codePage).encode;
        QByteArray bytes(text.size(), Qt::Uninitialized);
        // A character missing from the reverse table, including each half of a surrogate pair,
        // becomes one '?'.
        for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = table.value(text[i].unicode(), '?');
        return bytes;
    }
    return convertAll(iconvName(codePage), "UTF-16LE", reinterpret_cast<const char*>(text.utf16()),
                      size_t(text.size()) * 2, QByteArray("?"), 2);
}

QString missingCharacters(int codePage, QStringView text)
{
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = text.mid(i, n);
        i += n - 1;
        // A literal '?' is skipped because it encodes to '?' and would be reported; each missing
        // character is listed once.
        if (character == u"?" || missing.contains(character)) continue;
        const QByteArray bytes = fromUnicode(codePage, character);
        if (bytes.isEmpty() || bytes.contains('?')) missing += character;
    }
    return missing;
}

QString pageName(int codePage)
{
    switch (codePage) {
    case 1255: return QStringLiteral("1255 (Hebrew)");
    case 1251: return QStringLiteral("1251 (Cyrillic)");
    case 20936: return QStringLiteral("20936 (Simplified Chinese)");
    default: return QStringLiteral("1252 (Western)");
    }
}

} // namespace CodePage
