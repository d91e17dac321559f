#pragma once
// The download items that one command sends to many panels (a template's marked items, or the
// changes between two data files), and the decisions about them that the fleet commands share:
// which panels may receive them, and a fingerprint that binds a distribution journal to them.

#include "core/DownloadItem.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct TFleetItems {
    unsigned PanelType = 0;
    QString PanelVersion;  // "S" and the dotted version the items were built for
    TDownloadItems Items;
    QByteArray Image;      // the image the runs' bytes are taken from
};

// Why a panel of `panelType` running `panelVersion` must not receive `items`; none when it may.
// A panel qualifies only when its type, version class and version index are those of the items
// (the version index alone does not keep every layout apart) and no item writes into an area that
// the panel's version keeps.
std::optional<QString> DistributionRefusal(const TFleetItems& items, unsigned panelType, const QString& panelVersion,
                                           bool usEdition);

// SHA-256 (hexadecimal) of the type, the version index and every item with the bytes it sends:
// two sets of items have the same fingerprint exactly when they write the same bytes.
QString FleetItemsFingerprint(const TFleetItems& items);
