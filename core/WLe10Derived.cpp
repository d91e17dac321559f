#include "core/WLe10Derived.h"

#include "core/CommFunc.h"
#include "core/DataModule.h"
#include "core/IniFile.h"
#include "core/PackedBits.h"
#include "core/WLe10Lists.h"
#include "params/CodePage.h"
#include "params/Convert.h"
#include "params/ParamMaps.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

// ---- Packed panel bytes and their scratch rows

using namespace PackedBits;

int le16(const TDataInfo& image, int address) { return byteOf(image, address) | byteOf(image, address + 1) << 8; }

void putLe16(TDataInfo& image, int address, int value)
{
    for (int k = 0; k < 2; ++k)
        for (int bit = 0; bit < 8; ++bit) setBit(image, address + k, bit, (value >> (8 * k + bit)) & 1);
}

// The partition pairs: byte base + j holds two 3-bit values, shown in scratch bytes
// 26 + 2j and 27 + 2j at bit `tempBit`.
void addPairs(std::vector<BitLink>& links, int base, int firstPair, int lastPair, int tempBit)
{
    for (int j = firstPair; j <= lastPair; ++j)
        for (int half = 0; half < 2; ++half)
            for (int t = 0; t < 3; ++t) links.push_back({base + j, 3 * half + t, 26 + 2 * j + half, tempBit + t});
}

// The bits of the packed row (or group of rows) that `row` belongs to; empty for other rows.
std::vector<BitLink> linksOf(const QString& row, const WLe10State& state)
{
    std::vector<BitLink> links;
    if (row == u"DeKFType") {
        for (int k = 0; k < 19; ++k) links.push_back({706 + k / 8, k % 8, 3 + k, 1});
    } else if (row == u"DeSKType") {
        for (int k = 0; k < 16; ++k) links.push_back({704 + k / 8, k % 8, 3 + k, 2});
    } else if (isEventGroupRow(row, 1, 8)) {
        for (int k = 0; k < 8; ++k) {
            links.push_back({788, k, 7 + k, 4});
            links.push_back({790, k, 7 + k, 3});
        }
    } else if (isEventGroupRow(row, 9, 10)) {
        for (int k = 0; k < 8; ++k) {
            links.push_back({794, k, 26 + k, 7});
            links.push_back({796, k, 26 + k, 6});
        }
    } else if (row == u"FaKP_SV") {
        for (int k = 0; k < 8; ++k) links.push_back({4075, k, 7 + k, 5});
    } else if (row == u"FaMod_SV") {
        // Without the LAN module the two lowest bits are not module flags.
        const bool lan = state.IsVisible(QStringLiteral("LANPan"));
        const int skip = lan ? 0 : 2;
        for (int k = 0; k < 8 - skip; ++k) links.push_back({4076, k + skip, 7 + k, 6});
    } else if (row == u"CoSpTInterf") {
        // Five 3-bit interfaces: value bits 0..2 in bits 3..5 of 3408, bits 3..8 and 9..14 in
        // bits 0..5 of 3409 and 3410.
        for (int b = 0; b < 15; ++b) {
            const int par = b < 3 ? 3408 : b < 9 ? 3409 : 3410;
            const int parBit = b < 3 ? b + 3 : b < 9 ? b - 3 : b - 9;
            links.push_back({par, parBit, 15 + b / 3, 3 + b % 3});
        }
    } else if (row == u"SyKPSpkVol") {
        for (int k = 0; k < 4; ++k)
            for (int t = 0; t < 2; ++t) links.push_back({688, 2 * k + t, 15 + k, 6 + t});
    } else if (row == u"UserPart") {
        // Fourteen bytes for users 1..28; the bytes after them are the keyfobs', so the later
        // users have no partition byte to write.
        addPairs(links, 833, 0, 13, 0);
    } else if (row == u"DeKFPart") {
        addPairs(links, 847, 0, 9, 3);
    } else if (row == u"DeSKPart") {
        addPairs(links, 847, 10, 17, 3);
    }
    return links;
}

// A total held as a 16-bit value and shown as two scratch bytes: the large unit (at most 255)
// and the remainder below 60.
struct SplitTotal {
    const char* high;
    const char* low;
    int par;
    int tempHigh;
    int tempLow;
};

constexpr SplitTotal kCommunicationTimeout{"CoSDC_TOutM", "CoSDC_TOutS", 792, 22, 23};
constexpr SplitTotal kNoMotionTime{"GeNMTiOut_HH", "GeNMTiOut_MM", 683, 24, 25};

void spreadTotal(TData1& data, const SplitTotal& total)
{
    const int value = le16(*data.ParData, total.par);
    if (total.tempHigh >= data.Temp->bufferSize() || total.tempLow >= data.Temp->bufferSize()) return;
    data.Temp->Buffer()[total.tempLow] = uint8_t(value % 60);
    data.Temp->Buffer()[total.tempHigh] = uint8_t(std::min(value / 60, 255));
}

bool isPartOf(const QString& row, const SplitTotal& total)
{
    return row == QLatin1String(total.high) || row == QLatin1String(total.low);
}

void packTotal(TData1& data, const SplitTotal& total)
{
    putLe16(*data.ParData, total.par, byteOf(*data.Temp, total.tempHigh) * 60 + byteOf(*data.Temp, total.tempLow));
}

// One row of each packed group: spreading it fills the whole group.
const QStringList kSpreadRows{"DeKFType", "DeSKType",   "CoEvGO1",  "CoEvGO9",  "FaKP_SV", "FaMod_SV",
                              "CoSpTInterf", "SyKPSpkVol", "UserPart", "DeKFPart", "DeSKPart"};

} // namespace

void SpreadDerived(TData1& data, const WLe10State& state)
{
    for (const QString& row : kSpreadRows)
        for (const BitLink& l : linksOf(row, state))
            setBit(*data.Temp, l.temp, l.tempBit, (byteOf(*data.ParData, l.par) >> l.parBit) & 1);
    spreadTotal(data, kCommunicationTimeout);
    if (state.NewTimers) spreadTotal(data, kNoMotionTime);
}

bool PackDerived(const QString& rowName, TData1& data, const WLe10State& state)
{
    if (!data.ParData->hasBuffer()) return false;
    if (isPartOf(rowName, kCommunicationTimeout)) {
        packTotal(data, kCommunicationTimeout);
    } else if (isPartOf(rowName, kNoMotionTime)) {
        if (!state.NewTimers) return false;
        packTotal(data, kNoMotionTime);
    } else {
        const std::vector<BitLink> links = linksOf(rowName, state);
        if (links.empty()) return false;
        for (const BitLink& l : links)
            setBit(*data.ParData, l.par, l.parBit, (byteOf(*data.Temp, l.temp) >> l.tempBit) & 1);
        // The keyfob types are a 24-bit value whose bits above the 19 keyfobs are 0.
        if (rowName == u"DeKFType")
            for (int bit = 3; bit < 8; ++bit) setBit(*data.ParData, 708, bit, false);
    }
    data.ParData->Modified = true;
    return true;
}

QStringList PackEditedDerived(TData1& data, const WLe10State& state)
{
    QStringList packed;
    if (!data.ParData->hasBuffer() || !data.Temp->hasBuffer()) return packed;
    // What the scratch rows hold now, against what the panel bytes spread to.
    const QByteArray edited(reinterpret_cast<const char*>(data.Temp->Buffer()), data.Temp->bufferSize());
    SpreadDerived(data, state);
    const QByteArray spread(reinterpret_cast<const char*>(data.Temp->Buffer()), data.Temp->bufferSize());
    std::copy(edited.cbegin(), edited.cend(), data.Temp->Buffer());
    const auto differs = [&](int address, int bit) {
        return address >= 0 && address < edited.size() && ((edited[address] ^ spread[address]) >> bit & 1);
    };
    const auto byteDiffers = [&](int address) { return address >= 0 && address < edited.size() && edited[address] != spread[address]; };
    for (const QString& row : DerivedRows()) {
        bool edit = false;
        if (isPartOf(row, kCommunicationTimeout))
            edit = byteDiffers(kCommunicationTimeout.tempHigh) || byteDiffers(kCommunicationTimeout.tempLow);
        else if (isPartOf(row, kNoMotionTime))
            edit = state.NewTimers && (byteDiffers(kNoMotionTime.tempHigh) || byteDiffers(kNoMotionTime.tempLow));
        else
            for (const BitLink& l : linksOf(row, state)) edit = edit || differs(l.temp, l.tempBit);
        if (edit && PackDerived(row, data, state)) packed << row;
    }
    return packed;
}

const QStringList& DerivedRows()
{
    static const QStringList rows = [] {
        QStringList r = kSpreadRows;
        for (int n = 2; n <= 10; ++n)
            if (n != 9) r << QStringLiteral("CoEvGO%1").arg(n);
        r << kCommunicationTimeout.high << kCommunicationTimeout.low << kNoMotionTime.high << kNoMotionTime.low;
        return r;
    }();
    return rows;
}

// ---- Display language

namespace {

int codeOfSlot(const TDataInfo& names, int slot) { return byteOf(names, 5 + slot); }

// The byte a map row stands on (its first item), 0 when the row has no image.
int rowByte(const TParameter& row) { return row.DataInfo ? byteOf(*row.DataInfo, row.Address) : 0; }

} // namespace

int LanguageCode(const TData1& data, const ParamMapSet& maps, const WLe10State& state)
{
    const int b = rowByte(maps.wle10->Row(QStringLiteral("SyLangNew")));
    if (state.flags.Gen5) return b;
    const TDataInfo& names = *data.Names;
    const int length = names.bufferSize();
    if (length > 995 && byteOf(names, 992) == 0) {
        const int o = 995 + le16(names, 993);
        if (o < length) {
            const int count = byteOf(names, o);
            if (o + count < length && b < count) return byteOf(names, o + b + 1);
        }
    }
    return codeOfSlot(names, b & 3);
}

namespace {

int codePageOfClass(int languageClass)
{
    switch (languageClass) {
    case 20: return 20936;
    case 4: return 1255;
    case 16: return 1251;
    default: return 1252;
    }
}

// The name table of Names: the language and default-set names in 16-byte nameSlots, then the
// language codes and the default-set codes, each after its count. Valid only when every length
// in it fits inside the image.
struct NameTable {
    bool present = false;
    QByteArray languageNames;
    QByteArray defaultNames;
    QByteArray languageCodes;
    QByteArray defaultCodes;
};

NameTable readNameTable(const TDataInfo& names)
{
    NameTable table;
    const int length = names.bufferSize();
    if (length < 996 || byteOf(names, 992) != 0) return table;
    const char* bytes = reinterpret_cast<const char*>(names.Buffer());
    const int textLength = le16(names, 993);
    int at = 995 + textLength;
    if (at > length) return table;
    const QByteArray text(bytes + 995, textLength);
    const qsizetype bar = text.indexOf('|');
    table.languageNames = bar < 0 ? text : text.left(bar);
    table.defaultNames = bar < 0 ? QByteArray() : text.mid(bar + 1);
    if (at < length) {
        const int languages = byteOf(names, at++);
        if (at + languages > length) return table;
        table.languageCodes = QByteArray(bytes + at, languages);
        at += languages;
        if (at < length) {
            const int defaults = byteOf(names, at++);
            if (at + defaults > length) return table;
            table.defaultCodes = QByteArray(bytes + at, defaults);
        }
    }
    table.present = true;
    return table;
}

// A 16-byte name slot as text, up to its first 0 byte, without surrounding blanks.
QString slotText(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return CodePage::toUnicode(ParamCodePage, end < 0 ? bytes : bytes.left(end)).trimmed();
}

constexpr int kSlot = 16;

// The lines "name=code" of the 16-byte nameSlots of a name table part; an empty name ends them.
// `codes`: the code of slot i, when the table's codes apply and name one for it.
QStringList tableLines(const QByteArray& nameSlots, const QByteArray& codes, bool useCodes)
{
    QStringList lines;
    for (int i = 0; (i + 1) * kSlot <= nameSlots.size(); ++i) {
        const QString name = slotText(nameSlots.mid(i * kSlot, kSlot));
        if (name.isEmpty()) break;
        const int code = useCodes && i < codes.size() ? uint8_t(codes[i]) : i;
        lines << name + u'=' + QString::number(code);
    }
    return lines;
}

// The lines of the three fixed name nameSlots at `first` whose presence byte is not 0xFF.
template <typename Presence, typename Code>
QStringList fixedSlotLines(const TDataInfo& names, int first, Presence present, Code code)
{
    QStringList lines;
    for (int j = 0; j < 3; ++j) {
        const int at = first + kSlot * j;
        if (!present(j) || at + kSlot > names.bufferSize()) continue;
        const QByteArray slot(reinterpret_cast<const char*>(names.Buffer()) + at, kSlot);
        lines << slotText(slot) + u'=' + QString::number(code(j));
    }
    return lines;
}

QString firstLine(const QStringList& lines) { return lines.isEmpty() ? QString() : lines.first(); }

// The rows whose texts are shown on the panel's display.
const QStringList kDisplayTextRows{"DeKFDesc", "UserName", "DeSmKey",     "DeKPad",    "DeWLRep",   "DeHADesc",
                                   "ZoLCD",    "ZoLCD2W",  "SyPGMDesc",   "SyBaner",   "TeSimCreMsg", "SyP1_Desc",
                                   "SyP2_Desc", "InCPID",  "InEPWord",    "InApn",     "InUsName",  "InPWord",
                                   "DeWZExp",  "DeWSir"};
const QStringList kMonitorDisplayTextRows{"StaZLCD", "StaHADesc"};

} // namespace

bool IsDisplayTextRow(const QString& row) { return kDisplayTextRows.contains(row); }

namespace {

// The character range of a language and the conversion list that goes with it.
struct LanguageCharacters {
    QStringList range;
    QStringList conversion;
};

LanguageCharacters languageCharacters(int languageClass, bool languageShown, const QString& folder)
{
    LanguageCharacters chars;
    for (int c = 32; c <= 95; ++c) chars.conversion << QString(QChar(c)) + u'=' + QString::number(c);
    QString extra;
    const QString file = QDir(folder).filePath(CharacterFileName);
    if (languageShown && QFileInfo(file).isFile()) {
        const IniFile ini(file);
        for (const QString& line : ini.ReadSectionValues(QString::number(languageClass))) {
            if (line.size() != 9) continue;
            chars.conversion << line;
            const int code = StrToIntDef(QStringView(line).left(line.indexOf(u'=')), -1);
            if (code < 1 || code > 255) continue;
            const char byte = char(code);
            extra += QStringLiteral(",'") + CodePage::toUnicode(ParamCodePage, &byte, 1) + u'\'';
        }
    }
    chars.range = {languageClass == 20 ? QString() : WLe10Lists::DescRange() + extra};
    return chars;
}

} // namespace

int LanguageClass(const TData1& data, const ParamMapSet& maps, const WLe10State& state)
{
    return CharsetClass(LanguageCode(data, maps, state));
}

QStringList LoadLanguageList(const TData1& data, const ParamMapSet& maps)
{
    const QStringList lines = LanguageListLines(data);
    maps.wle10->Row(QStringLiteral("SyLang")).SetLookUpList(lines);
    return lines;
}

QStringList LanguageListLines(const TData1& data)
{
    const TDataInfo& names = *data.Names;
    const TParameter& languages = *data.ParLang;
    QStringList lines;
    const QByteArray nameSlots = names.bufferSize() >= 9
        ? QByteArray(reinterpret_cast<const char*>(names.Buffer()) + 5, 4) : QByteArray(4, '\xFF');
    if (nameSlots != QByteArray(4, '\xFF') && nameSlots != QByteArray(4, '\xFE')) {
        bool spareSeen = false;
        for (int i = 0; i < 4; ++i) {
            int code = uint8_t(nameSlots[i]);
            // The first spare slot stands for the first language; further ones are unused.
            if (code == 0xFE) {
                if (spareSeen) continue;
                spareSeen = true;
                code = 0;
            }
            const int line = languages.FindLookUpValue(code);
            if (line >= 0) lines << languages.GetLookUpName(line) + u'=' + QString::number(i);
        }
    }
    if (lines.isEmpty()) lines << firstLine(languages.LookUpList());
    return lines;
}

WLe10NameLists LoadNameLists(const TData1& data, const ParamMapSet& maps, const WLe10State& state, bool fromModule)
{
    const TDataInfo& names = *data.Names;
    const TDataInfo* modules = maps.wle10->HWVerInfo;
    const int length = names.bufferSize();
    const NameTable table = readNameTable(names);
    const bool tableCodes = state.flags.Gen5 && state.flags.F(19);
    // A name slot is present unless its presence byte is 0xFF.
    auto presence = [&](int moduleByte, int namesByte) {
        return [=, &names](int j) {
            const int b = fromModule ? (modules ? byteOf(*modules, moduleByte + j) : 0xFF) : byteOf(names, namesByte + j);
            return b != 0xFF;
        };
    };

    WLe10NameLists lists;
    if (table.present) {
        lists.defaults = tableLines(table.defaultNames, table.defaultCodes, tableCodes);
        lists.languages = tableLines(table.languageNames, table.languageCodes, tableCodes);
    } else {
        if (length > 1103 || fromModule)
            lists.defaults = fixedSlotLines(names, 1056, presence(8, 520), [](int j) { return j; });
        if (length > 1039 || fromModule)
            lists.languages = fixedSlotLines(names, 992, presence(5, 517),
                                             [&](int j) { return tableCodes ? codeOfSlot(names, j) : j; });
    }
    if (lists.defaults.isEmpty()) lists.defaults << WLe10Lists::DevSignDefaultRange();
    if (lists.languages.isEmpty()) lists.languages << firstLine(data.ParLang->LookUpList());
    maps.wle10->Row(QStringLiteral("FaCurDefault")).SetLookUpList(lists.defaults);
    maps.wle10->Row(QStringLiteral("SyLangNew")).SetLookUpList(lists.languages);
    return lists;
}

const QStringList& NameListBoxes()
{
    static const QStringList boxes{"FaCurDef", "SyFaCurDef", "SyLangNew", "FaCurLang"};
    return boxes;
}

WLe10LanguageChange ApplyLanguage(const QString& changedBox, TData1& data, const ParamMapSet& maps,
                                  const WLe10State& state)
{
    WLe10LanguageChange change;
    change.languageClass = LanguageClass(data, maps, state);
    ParamCodePage = codePageOfClass(change.languageClass);
    const bool languageShown = state.IsVisible(QStringLiteral("SyLangNew")) || state.IsVisible(QStringLiteral("FaCurLang"));
    const LanguageCharacters chars = languageCharacters(change.languageClass, languageShown, data.DataFolder);
    data.ParLang->SetCharConvert(chars.conversion);

    // The key-fob descriptors stand for every display text: when they have the range already,
    // so has every other.
    const QStringList& current = maps.wle10->Row(QStringLiteral("DeKFDesc")).Range;
    change.rangesReplaced = current.isEmpty() || current.first() != chars.range.first();
    if (change.rangesReplaced) {
        auto apply = [&](const TParamMap& map, const QStringList& rows) {
            for (const QString& name : rows) {
                if (TParameter* row = map.Param(name)) {
                    row->SetRange(chars.range);
                    row->SetCharConvert(chars.conversion);
                }
            }
        };
        apply(*maps.wle10, kDisplayTextRows);
        apply(*maps.wless, kMonitorDisplayTextRows);
        change.hintBoxes = {"SyBaner", "TeSimCreMsg", "SyP1_Desc", "SyP2_Desc", "InCPID",
                            "InEPWord", "InApn", "InUsName", "InPWord"};
    }
    if (!state.Loading) {
        if (changedBox == u"SyLangNew") change.mirrorBox = QStringLiteral("FaCurLang");
        if (changedBox == u"FaCurLang") change.mirrorBox = QStringLiteral("SyLangNew");
        change.refreshGrids = {"Users", "Zones", "ZonesWLGrd", "DeKFob", "DeSKey",
                               "DeKPad", "WLRepDev", "HA", "DeWZExpGrd", "DeWSirGrd"};
        change.refreshBoxes = {"SyBaner", "SyP1_Desc", "SyP2_Desc", "InPrIPAddr"};
    }
    return change;
}

QStringList UsersFixedColText(int rowCount) { return UsersFixedColText(rowCount, WLe10Lists::UsersFText()); }

QStringList UsersFixedColText(int rowCount, const QStringList& roles)
{
    // The first user of each role, in the order of the role list.
    static constexpr int kFirstUser[] = {1, 2, 20, 26, 28, 29, 30, 31, 32};
    QStringList texts;
    for (int user = 1; user < rowCount; ++user) {
        int role = 0;
        while (role + 1 < int(std::size(kFirstUser)) && user >= kFirstUser[role + 1]) ++role;
        texts << QStringLiteral("%1 ").arg(user, 2, 10, QLatin1Char('0')) + WLe10Lists::LineName(roles.value(role));
    }
    return texts;
}
