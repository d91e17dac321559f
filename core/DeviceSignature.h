#pragma once
// The panel's device signature: the versions of its modules, as the service reports them (13
// bytes per module, 39 bytes for the main module, communicator and home automation together, or
// the main module followed by 16-byte module records) or as older panels keep them in their
// memory. Decoding fills the hardware version image and the identity bytes that an upload
// writes into the identity memory.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TData1;
class TDataInfo;

struct TDeviceSignature {
    QByteArray DeviceInfoBytes = QByteArray(22, 0);
    bool CP01Panel = false;
    QString VersionLabel;  // with show-version: the version the window's label shows
};

// Slot (0 to 23) of a module identifier in the hardware version image, or -1 for an unknown one.
int ModuleSlot(int identifier);
// The name a module slot (0 to 23) shows in the module signature texts ("CP", "GSM", ...).
QString ModuleSlotName(int slot);

// Panel language code of a signature's language letter; 255 for an unknown letter.
uint8_t LanguageOfLetter(char letter);

// Decodes `signature` for the open data of `data` (its type, its identity memory Names) into
// `out` and the hardware version image `hwVerInfo` (none: not filled). `cpVersionsBuf` is the
// panel information of the last upload. With `showVersion` the images are set up for the type
// and the module versions are copied into Names. False (and the type 11 images) for a text too
// short to be a signature.
bool DecodeDeviceSignature(TData1& data, TDataInfo* hwVerInfo, const QByteArray& cpVersionsBuf,
                           const QByteArray& signature, bool showVersion, TDeviceSignature& out);

// Writes identity bytes into Names after an upload: Names bytes 1 to 10 take DeviceInfoBytes 7
// to 16; the four language bytes (5 to 8) always, 0 written as 254; the others only when not 0.
void StoreIdentityBytes(TData1& data, const QByteArray& deviceInfoBytes);

// The module versions a panel reported, as the identity panel shows them: a title row and one
// row of nine columns per module slot whose record in Names (from offset 512) is not blank.
struct ModuleVersionRow {
    int slot = 0;
    QStringList cells;     // name, abbreviation, version, language, defaults, SW/HW, features, HW, HV
    QString versionLabel;  // the short version text beside the module's name
    QString hint;          // the cellular engine of the communication module, else empty
};
struct ModuleVersionTable {
    QStringList titles;
    std::vector<ModuleVersionRow> rows;  // the panel first
    QString gridHint;                    // the panel's hardware text
};
ModuleVersionTable ModuleVersions(const QByteArray& names, unsigned panelType);

// The version of one module as the monitor's version labels show it: the module's two-letter
// prefix, a blank, the version word as four hexadecimal digits with a point after the second,
// "H" and the hardware byte in hexadecimal ("HA 01.02H01"). Prefix bytes that are not printable
// are left out.
QString ModuleVersionText(const QByteArray& prefix, uint16_t version, uint8_t hardware);

// The home-automation module's version from the identity bytes of the last device signature,
// with its prefix from the identity memory `names`; empty when the signature carried none.
QString HAModuleVersionText(const QByteArray& deviceInfoBytes, const QByteArray& names);
// The communication module's version of a type 6 or 11 panel, from the same bytes; empty when
// the signature carried none.
QString CommunicatorVersionText(const QByteArray& deviceInfoBytes, const QByteArray& names);
// The communication module's version of a type 10 or 15 panel, from its record in the hardware
// version image (the cellular module's own record, else the communicator's of older
// signatures); empty when neither is present.
QString CommunicatorVersionText(const QByteArray& hwVerInfo);

