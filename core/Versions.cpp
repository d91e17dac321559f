/*
 * Turns firmware version texts into numbers and answers, per panel type, which features a version
 * has, where it stands among the known versions, which compatibility class it falls in and which
 * address ranges are excluded. Every test works on the number from VersionNumber. Type 10 looks
 * features up in a span table, type 15 and every other type use fixed thresholds. Known-version
 * lists and range rows are picked by type and, for types 10 and 15, by feature 17 or 31. A version
 * not starting with "S" has no features and no ranges, and its index is the list's base.
 */
#include "core/Versions.h"

#include "params/Convert.h"

#include <array>
#include <vector>

namespace {

bool startsWithS(const QString& version) { return version.startsWith(u'S'); }

bool isHexDigits(QStringView text)
{
    // Each character must be an ASCII hexadecimal digit, and an empty view fails too, so
    // VersionNumber then gives 0.
    for (QChar c : text)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127) return false;
    return !text.isEmpty();
}

// ---- Firmware features

struct FeatureSpan {
    int feature;
    int from;   // first version number that has it
    int below;  // first version number that no longer has it (0: no end)
};

// Each feature appears once, so type10Feature stops at its span. Features 6, 28, 29, 31, 35 and 37
// have no span and are never supported.
constexpr std::array<FeatureSpan, 35> kType10Features{{
    {1, 0x20000, 0x30000},  {2, 0x30000, 0x50000},  {3, 0x30009, 0x50000},  {4, 0x30100, 0x50000},
    {5, 0x30102, 0x50000},  {7, 0x30104, 0x50000},  {8, 0x30201, 0x50000},  {9, 0x30106, 0x50000},
    {10, 0x30107, 0x50000}, {11, 0x30301, 0x50000}, {12, 0x30205, 0},       {13, 0x30206, 0x50000},
    {14, 0x30302, 0x50000}, {15, 0x30303, 0x50000}, {16, 0x30305, 0x50000}, {17, 0x50000, 0},
    {18, 0x30400, 0x50000}, {19, 0x50100, 0},       {20, 0x50101, 0},       {21, 0x30407, 0x50000},
    {22, 0x50102, 0},       {23, 0x50103, 0},       {24, 0x50107, 0},       {25, 0x50108, 0},
    {26, 0x50111, 0},       {27, 0x50200, 0},       {30, 0x50206, 0},       {32, 0x50209, 0},
    {33, 0x50213, 0},       {34, 0x50300, 0},       {36, 0x50214, 0},       {38, 0x50401, 0},
    {39, 0x50402, 0},       {40, 0x50403, 0},       {41, 0x50404, 0},
}};

// Example: feature 8 holds for 0x30201 (from 0x30201, below 0x50000) but not for 0x50206.
bool type10Feature(int n, int feature)
{
    for (const FeatureSpan& span : kType10Features)
        if (span.feature == feature) return n >= span.from && (span.below == 0 || n < span.below);
    return false;
}

bool type15Feature(int n, int feature)
{
    // From 0x41000 on, only the features listed here exist. Below it, any feature not named is
    // supported. Example: feature 33 is false at 0x40144 and at 0x41002, and true at 0x40145 and
    // 0x41003.
    if (n >= 0x41000) {
        switch (feature) {
        case 12: case 19: case 21: case 28: case 29: case 31: return true;
        case 32: case 33: return n >= 0x41003;
        case 37: return n >= 0x41008;
        default: return false;
        }
    }
    switch (feature) {
    case 1: case 5: case 7: case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 18: case 31:
        return false;
    case 21: return n >= 0x40137;
    case 28: return n >= 0x40134;
    case 29: return n >= 0x40135;
    case 32: return n >= 0x40143;
    case 33: return n >= 0x40145;
    case 35: return n >= 0x40146;
    default: return true;
    }
}

// Used for every type other than 10 and 15. Example: 0x7005 has feature 2 but neither 1 (needs
// 0x7008) nor 4 (needs 0x7011).
bool wirelessFeature(int n, int feature)
{
    switch (feature) {
    case 1: return (n >= 0x4008 && n < 0x7000) || (n >= 0x7008 && n < 0x10000);
    case 2: return n >= 0x7000 && n < 0x10000;
    case 3: return n >= 0x10000;
    case 4: return (n >= 0x4011 && n < 0x7000) || (n >= 0x7011 && n < 0x10000);
    default: return false;
    }
}

// ---- Known versions

struct KnownVersions {
    // Added to the position, so the new lists of types 10 and 15 count on from 100 and 150.
    int base;
    std::vector<int> versions;
};

// Type 10 takes the new list when the version has feature 17 (from 0x50000), and type 15 when it
// has feature 31 (from 0x41000). Any other type gets the wireless list.
const KnownVersions& knownVersionsFor(unsigned type, const QString& version)
{
    static const KnownVersions wireless{0, {0x4000, 0x4007, 0x4010}};
    static const KnownVersions type10New{100, {0x50000, 0x500FF, 0x50100, 0x50101, 0x50102, 0x50106, 0x50107, 0x50110,
                                               0x501FF, 0x50205, 0x50208, 0x50212, 0x50213, 0x502FF, 0x50400, 0x50401,
                                               0x50403}};
    static const KnownVersions type10Old{0, {0x30000, 0x30007, 0x30101, 0x30106, 0x30200, 0x30205, 0x30300, 0x30301,
                                             0x30302, 0x30304, 0x304FF}};
    static const KnownVersions type15New{150, {0x41000, 0x41002}};
    static const KnownVersions type15Old{0, {0x40000, 0x40121, 0x40133, 0x40134, 0x40136, 0x40142, 0x40144, 0x40145}};
    switch (type) {
    case ptWLe10: return VersionHasFeature(version, 17, ptWLe10) ? type10New : type10Old;
    case ptWLe15: return VersionHasFeature(version, 31, ptWLe15) ? type15New : type15Old;
    default: return wireless;
    }
}

// ---- Excluded address ranges

struct RangeRow {
    // A row applies from this number up to the next row's threshold; the four texts are chosen by
    // purpose (1 or 4) and edition.
    int threshold;
    const char* standard1;
    const char* us1;
    const char* standard4;
    const char* us4;
};

// Type-10 rows from 0x50000 on keep their numbers with leading zeros, as stored.
constexpr RangeRow kWirelessRanges[] = {
    {0x4000, "326-1541,1548-1549,3671-3674,3685-3693,3920-4063,4077-4095",
     "326-1541,1548-1549,3621-3678,3685-3693,3920-4063,4077-4095",
     "326-1541,1548-1549,3685-3693,3920-4063,4077-4095", "326-1541,1548-1549,3685-3693,3920-4063,4077-4095"},
    {0x4011, "326-1541,3671-3674,3685-3693,3920-4063,4077-4095", "326-1541,3621-3678,3685-3693,3920-4063,4077-4095",
     "326-1541,3685-3693,3920-4063,4077-4095", "326-1541,3685-3693,3920-4063,4077-4095"},
};

constexpr RangeRow kType10Ranges[] = {
    {0x30000, "54-57,480-511,2816-3119,3120-3135,3248-3263,3411-4062,4063-4095",
     "4-61,480-511,2816-3119,3120-3135,3248-3263,3411-4062,4063-4095", "2816-3119,3120-3135,3411-4062,4063-4095",
     "2816-3119,3120-3135,3411-4062"},
    {0x50000, "0054-0057,0480-0511,0747-0748,0998-1007,2816-3119,3120-3135,3248-3263,3472-4062,4063-4095",
     "0004-0061,0480-0511,0747-0748,0998-1007,2816-3119,3120-3135,3248-3263,3472-4062,4063-4095",
     "2816-3119,3120-3135,3472-4062,4063-4095", "2816-3119,3120-3135,3472-4062"},
    {0x50206, "0054-0057,0480-0511,0747-0748,0998-1007,2816-3119,3120-3135,3248-3263,4048-4062,4063-4095",
     "0004-0061,0480-0511,0747-0748,0998-1007,2816-3119,3120-3135,3248-3263,4048-4062,4063-4095",
     "2816-3119,3120-3135,4048-4062,4063-4095", "2816-3119,3120-3135,4048-4062"},
};

constexpr RangeRow kType15Ranges[] = {
    {0x40000, "54-57,480-511,2816-3119,3120-3135,3248-3263,3411-4062,4063-4095",
     "4-61,480-511,2816-3119,3120-3135,3248-3263,3411-4062,4063-4095", "2816-3119,3120-3135,3411-4062,4063-4095",
     "2816-3119,3120-3135,3411-4062"},
    {0x41000, "54-57,480-511,2816-3119,3120-3135,3248-3263,3472-4062,4063-4095",
     "4-61,480-511,2816-3119,3120-3135,3248-3263,3472-4062,4063-4095", "2816-3119,3120-3135,3472-4062,4063-4095",
     "2816-3119,3120-3135,3472-4062"},
};

// Rows are in ascending threshold order, so the last one not above n is in force. Gives nullptr
// below the first threshold, e.g. 0x2FFFF for type 10.
template <size_t N>
const RangeRow* lastRowAtOrBelow(const RangeRow (&rows)[N], int n)
{
    const RangeRow* found = nullptr;
    for (const RangeRow& row : rows)
        if (row.threshold <= n) found = &row;
    return found;
}

} // namespace

// A sample version picks the list: "S3.00.00" lacks feature 17 and "S5.00.00" has it. "S4.00.00"
// lacks feature 31 and "S4.10.00" (0x41000) has it.
std::vector<int> KnownVersionList(int modelCode)
{
    switch (modelCode) {
    case 10: return knownVersionsFor(ptWLe10, QStringLiteral("S3.00.00")).versions;
    case 101: return knownVersionsFor(ptWLe10, QStringLiteral("S5.00.00")).versions;
    case 11: return knownVersionsFor(ptWLess11, {}).versions;
    case 15: return knownVersionsFor(ptWLe15, QStringLiteral("S4.00.00")).versions;
    case 151: return knownVersionsFor(ptWLe15, QStringLiteral("S4.10.00")).versions;
    default: return {};
    }
}

int ExpectedImageLength(unsigned type)
{
    switch (type) {
    case ptWLess6: case ptWLe10: case ptWLess11: case ptWLe15: return 4096;
    default: return 0;
    }
}

bool IsAcceptedImageLength(unsigned type, int length)
{
    // An unknown type rejects every length, 3168 and 4090 included.
    return ExpectedImageLength(type) != 0 && (length == ExpectedImageLength(type) || length == 3168 || length == 4090);
}

unsigned DetectPanelType(const QString& typeText)
{
    // Without the marker text the type is 11. With it, the characters from position 12 are read as
    // a number, and 16777216..33554431 means type 15. Anything else, including text that is not a
    // number (read as 0), means type 10.
    if (!typeText.contains(QStringLiteral("VIRURurerOR"))) return ptWLess11;
    if (typeText.size() > 12) {
        const int serial = StrToIntDef(typeText.mid(12, 20), 0);
        if (serial >= 16777216 && serial <= 33554431) return ptWLe15;
    }
    return ptWLe10;
}

int VersionNumber(const QString& version)
{
    QString digits = version;
    digits.remove(u'.');
    // Padding gives mid(1, 5) five characters: "S5.2" becomes "S52000", then 0x52000. Characters
    // after the sixth are ignored.
    if (digits.size() < 6) digits = digits.leftJustified(6, u'0');
    const QStringView hex = QStringView(digits).mid(1, 5);
    return isHexDigits(hex) ? hex.toInt(nullptr, 16) : 0;
}

bool VersionHasFeature(const QString& version, int feature, unsigned type)
{
    if (!startsWithS(version)) return false;
    const int n = VersionNumber(version);
    switch (type) {
    case ptWLe10: return type10Feature(n, feature);
    case ptWLe15: return type15Feature(n, feature);
    default: return wirelessFeature(n, feature);
    }
}

// Counts the known versions below n. Example, type 15 "S4.01.34" (0x40134): 0x40000 and 0x40121
// lie below, and 0x40134 stops the count, so the index is 2. A version above every entry gets base
// plus the list size.
int VersionIndex(unsigned type, const QString& version)
{
    if (ExpectedImageLength(type) == 0) return 0;
    const KnownVersions& known = knownVersionsFor(type, version);
    if (!startsWithS(version)) return known.base;
    const int n = VersionNumber(version);
    int index = known.base;
    for (int v : known.versions) {
        if (v >= n) break;
        ++index;
    }
    return index;
}

int VersionClass(unsigned type, const QString& version)
{
    switch (type) {
    case ptWLe10: case ptWLe15: return VersionIndex(type, version);
    // The order decides overlaps. 0x4011 has features 1 and 4 and gets class 3. Feature 3 (from
    // 0x10000) excludes both.
    case ptWLess11:
        if (VersionHasFeature(version, 3, type)) return 1;
        if (VersionHasFeature(version, 4, type)) return 3;
        if (VersionHasFeature(version, 1, type)) return 2;
        return 0;
    default: return 0;
    }
}

QStringList RangeTextToLines(const QString& text)
{
    QStringList lines;
    QString entry;
    // The appended ',' flushes the last entry. Kept entries are not trimmed.
    for (QChar c : text + u',') {
        if (c != u',' && c != u';') {
            entry += c;
            continue;
        }
        if (!entry.trimmed().isEmpty()) lines << entry;
        entry.clear();
    }
    return lines;
}

QStringList RangesFor(const QString& version, int purpose, unsigned type, bool usEdition)
{
    // Any purpose other than 1 and 4 yields no ranges.
    if ((purpose != 1 && purpose != 4) || !startsWithS(version)) return {};
    const int n = VersionNumber(version);
    const RangeRow* row = nullptr;
    switch (type) {
    case ptWLess6: case ptWLess11: row = lastRowAtOrBelow(kWirelessRanges, n); break;
    case ptWLe10: row = lastRowAtOrBelow(kType10Ranges, n); break;
    case ptWLe15: row = lastRowAtOrBelow(kType15Ranges, n); break;
    default: return {};
    }
    if (!row) return {};
    const char* text = purpose == 1 ? (usEdition ? row->us1 : row->standard1)
                                    : (usEdition ? row->us4 : row->standard4);
    QStringList lines = RangeTextToLines(QString::fromLatin1(text));
    // Type 6 drops the sixth entry of purpose 1. In the standard text of row 0x4000 that is
    // "4077-4095". Row 0x4011 has only five entries and keeps them all.
    if (purpose == 1 && type == ptWLess6 && lines.size() > 5) lines.removeAt(5);
    return lines;
}

QString SignVersionText(const QByteArray& signature)
{
    if (signature.size() < 5) return {};
    // Bytes 2, 3 and 4 form a 24-bit number, printed as six hexadecimal digits with the first
    // dropped. 05 02 06 gives "050206", then "50206", then "5.02.06"; only the low digit of byte 2
    // appears.
    const unsigned number = uint8_t(signature[2]) * 65536u + uint8_t(signature[3]) * 256u + uint8_t(signature[4]);
    const QString digits = QStringLiteral("%1").arg(number, 6, 16, QChar(u'0')).toUpper().mid(1);
    return digits.left(1) + u'.' + digits.mid(1, 2) + u'.' + digits.mid(3);
}
