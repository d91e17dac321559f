/*
 * Decides whether a set of download items made for one panel type and version may be sent to a
 * given panel, and makes a fingerprint of such a set. DistributionRefusal runs its checks in
 * order: type, version class, version index, then whether any item falls into the kept areas. The
 * fingerprint hashes the type, the version index and every item line together with the bytes each
 * run sends.
 */
#include "core/FleetItems.h"

#include "core/Versions.h"

#include <QCryptographicHash>

// Returns the text of the first check that fails; nullopt means the items may be sent.
std::optional<QString> DistributionRefusal(const TFleetItems& items, unsigned panelType, const QString& panelVersion,
                                           bool usEdition)
{
    if (panelType != items.PanelType)
        return QStringLiteral("panel type %1, the items are for type %2").arg(panelType).arg(items.PanelType);
    const int classOfPanel = VersionClass(panelType, panelVersion);
    const int classOfItems = VersionClass(items.PanelType, items.PanelVersion);
    if (classOfPanel != classOfItems)
        return QStringLiteral("version %1 is of version class %2, the items are for class %3 (%4)")
            .arg(panelVersion)
            .arg(classOfPanel)
            .arg(classOfItems)
            .arg(items.PanelVersion);
    const int indexOfPanel = VersionIndex(panelType, panelVersion);
    const int indexOfItems = VersionIndex(items.PanelType, items.PanelVersion);
    if (indexOfPanel != indexOfItems)
        return QStringLiteral("version %1 has version index %2, the items are for index %3 (%4)")
            .arg(panelVersion)
            .arg(indexOfPanel)
            .arg(indexOfItems)
            .arg(items.PanelVersion);
    if (const std::optional<TDownloadItem> inside = ItemInHoles(items.Items, RangesFor(panelVersion, 1, panelType, usEdition)))
        return QStringLiteral("the item %1 would write into an area that version %2 keeps").arg(inside->Line(), panelVersion);
    return std::nullopt;
}

QString FleetItemsFingerprint(const TFleetItems& items)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The version index is hashed, not the version text, so versions sharing an index give equal
    // fingerprints for the same items.
    hash.addData(QByteArray::number(items.PanelType) + ' '
                 + QByteArray::number(VersionIndex(items.PanelType, items.PanelVersion)) + '\n');
    for (const TDownloadItem& item : items.Items) {
        hash.addData(item.Line().toLatin1());
        if (item.IsRun()) {
            // The bytes a run sends; bytes past the image (which the engine refuses) count as absent.
            hash.addData(QByteArrayView(":"));
            // mid clips at the image end, so a run reaching past it hashes only the bytes the
            // image holds.
            hash.addData(items.Image.mid(item.Offset, item.Count).toHex());
        }
        hash.addData(QByteArrayView("\n"));
    }
    // Lowercase hexadecimal of the SHA-256 digest, 64 characters.
    return QString::fromLatin1(hash.result().toHex());
}
