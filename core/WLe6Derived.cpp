/*
 * Carries packed panel bits between ParData and scratch bytes of Temp, and sets up the character
 * rules of the panel's display language. linksOf is the one table of bit links: spreading copies
 * each linked panel bit into its scratch bit, packing copies it back. PackEditedDerivedWLe6
 * compares the two directions so that only changed groups are packed. Several groups share scratch
 * bytes at different bits, so every write here sets single bits, never whole bytes.
 */
#include "core/WLe6Derived.h"

#include "core/Versions.h"

#include "core/CommFunc.h"
#include "core/DataModule.h"
#include "core/IniFile.h"
#include "core/PackedBits.h"
#include "core/WLe10Derived.h"
#include "core/WLe6Lists.h"
#include "core/WLe6State.h"
#include "params/CodePage.h"
#include "params/Convert.h"
#include "params/ParamMaps.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace {

using namespace PackedBits;

// The bits of the packed group that `row` belongs to; empty for other rows.
std::vector<BitLink> linksOf(const QString& row)
{
    // Each link names a panel byte and bit, then a scratch byte and bit: {93, 1, 4, 0} ties bit 1
    // of panel byte 93 to bit 0 of scratch byte 4.
    std::vector<BitLink> links;
    if (row == u"CoCCont") {
        for (int k = 0; k < 3; ++k) links.push_back({93, k, 3 + k, 0});
    } else if (row == u"CoAcRet") {
        // Call attempts of the three accounts, a nibble each: the high and low nibble of byte 88,
        // then the high nibble of byte 89.
        for (int t = 0; t < 4; ++t) {
            // Each account's nibble lands in bits 3 to 6 of its scratch byte 3, 4 or 5: for t = 2,
            // bit 2 of byte 88 goes to bit 5 of scratch byte 4.
            links.push_back({88, 4 + t, 3, 3 + t});
            links.push_back({88, t, 4, 3 + t});
            links.push_back({89, 4 + t, 5, 3 + t});
        }
    } else if (row == u"DeKFType") {
        for (int k = 0; k < 8; ++k) links.push_back({1552, k, 3 + k, 1});
    } else if (row == u"DeSKType") {
        // For key k = 10 this reads bit 2 of byte 1551 into bit 2 of scratch byte 13.
        for (int k = 0; k < 16; ++k) links.push_back({1550 + k / 8, k % 8, 3 + k, 2});
    } else if (isEventGroupRow(row, 1, 8)) {
        for (int k = 0; k < 8; ++k) {
            links.push_back({97, k, 7 + k, 4});
            links.push_back({1555, k, 7 + k, 3});
        }
    } else if (row == u"FaKPadSV") {
        for (int k = 0; k < 4; ++k) links.push_back({4090, k, 7 + k, 5});
    }
    return links;
}

// One row of each packed group: spreading it fills the whole group.
const QStringList kSpreadRows{"CoCCont", "CoAcRet", "DeKFType", "DeSKType", "CoEvGO1", "FaKPadSV"};

// The rows whose texts the panel shows on its display.
const QStringList kDisplayTextRows{"DeKFDesc", "UserName", "DeSmKey", "DeKPad", "DeHADesc", "ZoLCD", "SyBaner", "StaZLCD"};

} // namespace

const QStringList& WLe6DerivedRows()
{
    static const QStringList rows = [] {
        QStringList out{"CoCCont", "CoAcRet", "DeKFType", "DeSKType"};
        for (int n = 1; n <= 8; ++n) out << QStringLiteral("CoEvGO%1").arg(n);
        out << QStringLiteral("FaKPadSV");
        return out;
    }();
    return rows;
}

void SpreadDerivedWLe6(TData1& data)
{
    // Every row of a group yields the same links, so one row per group spreads it all; bits of
    // Temp outside the links keep their values.
    for (const QString& row : kSpreadRows)
        for (const BitLink& l : linksOf(row))
            setBit(*data.Temp, l.temp, l.tempBit, (byteOf(*data.ParData, l.par) >> l.parBit) & 1);
}

bool PackDerivedWLe6(const QString& rowName, TData1& data)
{
    if (!data.ParData->hasBuffer()) return false;
    const std::vector<BitLink> links = linksOf(rowName);
    if (links.empty()) return false;
    for (const BitLink& l : links) setBit(*data.ParData, l.par, l.parBit, (byteOf(*data.Temp, l.temp) >> l.tempBit) & 1);
    data.ParData->Modified = true;
    return true;
}

QStringList PackEditedDerivedWLe6(TData1& data)
{
    QStringList packed;
    if (!data.ParData->hasBuffer() || !data.Temp->hasBuffer()) return packed;
    // The user's scratch values are saved, Temp gets a fresh spread of what the panel bytes hold,
    // and the saved copy goes back before packing, since PackDerivedWLe6 reads Temp.
    const QByteArray edited(reinterpret_cast<const char*>(data.Temp->Buffer()), data.Temp->bufferSize());
    SpreadDerivedWLe6(data);
    const QByteArray spread(reinterpret_cast<const char*>(data.Temp->Buffer()), data.Temp->bufferSize());
    std::copy(edited.cbegin(), edited.cend(), data.Temp->Buffer());
    for (const QString& row : WLe6DerivedRows()) {
        bool edit = false;
        for (const BitLink& l : linksOf(row))
            edit = edit || (l.temp < edited.size() && ((edited[l.temp] ^ spread[l.temp]) >> l.tempBit & 1));
        if (edit && PackDerivedWLe6(row, data)) packed << row;
    }
    return packed;
}

int WLe6LanguageClass(const TData1& data, const ParamMapSet& maps)
{
    // The low two bits of SyLang pick slot 0 to 3; a value of 6 gives slot 2, so the code is Names
    // byte 7.
    const int slot = maps.wless->Row(QStringLiteral("SyLang")).GetIntValue(1) & 3;
    return CharsetClass(byteOf(*data.Names, 5 + slot));
}

int WLe6CheckedLanguageCode(const TData1& data, const ParamMapSet& maps)
{
    if (VersionIndex(data.PanelType, data.PanelVersion) != 2) return -1;
    const int slot = maps.wless->Row(QStringLiteral("SyLang")).GetIntValue(1) & 3;
    return byteOf(*data.Names, 5 + slot);
}

int ApplyWLe6Language(TData1& data, const ParamMapSet& maps, const WLe6State& state)
{
    const int languageClass = WLe6LanguageClass(data, maps);
    if (!state.Loading) return languageClass;
    QStringList conversion;
    // The base conversion maps each character from space (32) to underscore (95) onto its own
    // code.
    for (int c = 32; c <= 95; ++c) conversion << QString(QChar(c)) + u'=' + QString::number(c);
    QString extra;
    const QString file = QDir(data.DataFolder).filePath(CharacterFileName);
    if (state.IsVisible(QStringLiteral("Lang")) && !data.DataFolder.isEmpty() && QFileInfo(file).isFile()) {
        const IniFile ini(file);
        for (const QString& line : ini.ReadSectionValues(QString::number(languageClass))) {
            // Only nine-character lines are taken. The part before '=' is a byte code; a code of 1
            // to 255 adds that byte's character in ParamCodePage to the allowed range as ",'c'".
            if (line.size() != 9) continue;
            conversion << line;
            const int code = StrToIntDef(QStringView(line).left(line.indexOf(u'=')), -1);
            if (code < 1 || code > 255) continue;
            const char byte = char(code);
            extra += QStringLiteral(",'") + CodePage::toUnicode(ParamCodePage, &byte, 1) + u'\'';
        }
    }
    // Class 20 gets neither the description range nor the file's extra characters.
    const QStringList range{languageClass == 20 ? QString() : WLe6Lists::DescRange() + extra};
    for (const QString& name : kDisplayTextRows)
        if (TParameter* row = maps.wless->Param(name)) {
            row->SetRange(range);
            row->SetCharConvert(conversion);
        }
    return languageClass;
}
