/*
 * Finds whether a parameter item's bytes fall in an area that a download of changes does not send,
 * and which other action sends them. ItemBytes gives an item's first and last byte. AreaTouched
 * tests that range against the area lines, and ProtectionOf combines the two with senderOf to fill
 * the notice and refusal texts. ItemsTouching goes the other way, from a byte range to the item
 * names inside it.
 */
#include "core/ProtectedAreas.h"

#include "core/DataModule.h"
#include "core/DownloadItem.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMap.h"
#include "params/Parameter.h"

namespace {

QString itemName(const TParameter& param, int item)
{
    // A parameter with one item is named plainly; others get the item number, as in "UserCode[3]".
    return param.ItemCount <= 1 ? param.objectName() : QStringLiteral("%1[%2]").arg(param.objectName()).arg(item);
}

// Where the factory data begins: the product download sends from there to the end of the image.
int productStart(const TData1& data, const TParamMap& map)
{
    const bool wle10 = data.PanelType == ptWLe10 || data.PanelType == ptWLe15;
    const TParameter* first = map.Param(wle10 ? QStringLiteral("FaClrLog") : QStringLiteral("FaBatType"));
    if (!first) return -1;
    // Types 10 and 15 start one byte before FaClrLog. A missing parameter gives -1, so senderOf
    // never names the product download.
    return wle10 ? first->Address - 1 : first->Address;
}

QString senderOf(const TData1& data, const TParamMap& map, const TParameter& param, int item, int firstByte)
{
    const QString name = param.objectName();
    // Users 26 and 27 hold the limited codes; Set Limited Code sends each one's code and name. The
    // US edition's command restores default codes instead of sending the typed ones.
    if ((name == u"UserCode" || name == u"UserName") && (item == 26 || item == 27) && !USEdition)
        return QStringLiteral("Set Limited Code");
    if (name.startsWith(u"RN")) return QStringLiteral("the download of its registered-numbers grid");
    if (name == u"CoSMSCe") return QStringLiteral("the SMS centre download");
    // The checks run in order and the first match wins; with no match the sender text is empty.
    if (const int start = productStart(data, map); start >= 0 && firstByte >= start)
        return QStringLiteral("the product download (Download production data)");
    return {};
}

} // namespace

std::pair<int, int> ItemBytes(const TParameter& param, int item)
{
    QByteArray mask;
    // Items of 0 or below are read as item 1.
    const int first = param.GetAddress(std::max(1, item), mask);
    const bool whole = mask.isEmpty() || mask == "11111111";
    // An item of whole bytes covers its full length, so a 4-byte parameter at 100 gives {100,
    // 103}. A bit-field item covers only its own byte.
    return {first, first + (whole ? std::max(1, int(param.GetByteLength())) : 1) - 1};
}

QString AreaTouched(const QStringList& holes, int first, int last)
{
    for (const QString& line : holes)
        if (const auto area = AreaOf(line); area && area->first <= last && area->second >= first)
            return QStringLiteral("%1-%2").arg(area->first).arg(area->second);
    return {};
}

ItemProtection ProtectionOf(const TData1& data, const TParamMap& map, const TParameter& param, int item)
{
    // Only items in the parameter image ParData can be protected; items of any other image get an
    // empty protection.
    if (param.DataInfo != data.ParData) return {};
    const auto [first, last] = ItemBytes(param, item);
    const QString area = AreaTouched(data.RangesFor(data.PanelVersion, 1), first, last);
    if (area.isEmpty()) return {};
    return {area, senderOf(data, map, param, item, first)};
}

QString ProtectedWriteNotice(const QString& itemName, const ItemProtection& protection)
{
    return QStringLiteral("%1 lies in %2, which a download of changes does not send; it is written to the file, "
                          "and %3 sends it to the panel")
        .arg(itemName, protection.area, protection.sentBy);
}

QString ProtectedWriteRefusal(const QString& itemName, const ItemProtection& protection)
{
    return QStringLiteral("%1 lies in %2, which no download sends to the panel").arg(itemName, protection.area);
}

QStringList ItemsTouching(const QList<TParameter*>& params, const TData1& data, int first, int last, uint8_t mask)
{
    QStringList names;
    for (const TParameter* param : params) {
        if (!param || param->DataInfo != data.ParData) continue;
        for (int item = 1; item <= std::max(1, int(param->ItemCount)); ++item) {
            const auto [a, b] = ItemBytes(*param, item);
            if (a > last || b < first) continue;
            QByteArray bits;
            param->GetAddress(item, bits);
            // The 8-character bit string is read as binary with its first character as the high
            // bit, so "00000100" is 4. With mask 0x03 that item is skipped, since none of its bits
            // fall in the mask.
            if (bits.size() == 8 && (uint8_t(bits.toUInt(nullptr, 2)) & mask) == 0) continue;
            const QString name = itemName(*param, item);
            // An item is listed once, even when several parameters or bytes match it.
            if (!names.contains(name)) names << name;
        }
    }
    return names;
}
