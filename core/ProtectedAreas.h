#pragma once
// The areas of the parameter image that a download of changes never sends (the version's
// download holes), and what sends the values kept there instead: `set`, templates and the
// window ask here before they let a value count as going to the panel.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

class TData1;
class TParameter;
class TParamMap;

// Where an item lies in respect of the download holes of the open data's version.
struct ItemProtection {
    QString area;    // the hole holding (part of) the item, "first-last"; empty: not protected
    QString sentBy;  // what sends the item to the panel; empty: nothing does
    bool isProtected() const { return !area.isEmpty(); }
};

// The bytes of item `item` (from 1) of `param`: first and last address.
std::pair<int, int> ItemBytes(const TParameter& param, int item);

// The hole of `holes` (lines "first-last") that bytes [first, last] touch; empty when none.
QString AreaTouched(const QStringList& holes, int first, int last);

// Whether item `item` of `param` (a row of the parameter image) lies in a download hole of
// `data`'s version, and what sends it then: the limited codes and names of users 26 and 27 go with Set Limited
// Code, the registered numbers with their grid's download, the factory data with the product
// download. An item of another image is never protected.
ItemProtection ProtectionOf(const TData1& data, const TParamMap& map, const TParameter& param, int item);

// The notice `set` gives for a protected item it wrote, or its refusal when nothing sends it.
QString ProtectedWriteNotice(const QString& itemName, const ItemProtection& protection);
QString ProtectedWriteRefusal(const QString& itemName, const ItemProtection& protection);

// The item names ("Name" or "Name[item]") of `params` on the parameter image whose bytes touch
// [first, last] (a bit item: only when its bits meet `mask`), in the order given; an item is
// named once.
QStringList ItemsTouching(const QList<TParameter*>& params, const TData1& data, int first, int last,
                          uint8_t mask = 0xFF);
