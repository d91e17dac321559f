// The conversion of the open parameter image to a newer firmware version.
#include "core/VersionConvert.h"
#include "converter/Kelvix.h"
#include "core/DataModule.h"
#include "core/Versions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The inclusive byte range of the names image that RunConversion sets to 0xFF after a conversion,
// clamped to the image's size.
constexpr int SignatureFirst = 512, SignatureLast = 991;
constexpr int BroadbandMiddleShift = 0x3000;  // the character "0" in the middle byte

bool broadbandWithFeature2(unsigned type, const QString& version)
{
    return type == ptWLess11 && VersionHasFeature(version, 2, ptWLess11);
}

// A version number as the dialog compares them: texts without a build part are shifted to have one
// (not for type 11).
int comparable(int number, unsigned type)
{
    // Example: "S1.02" reads as 0x102 and becomes 0x10200, level with "S1.02.00", while "S1.02.03"
    // reads as 0x10203 and is left as it is.
    return number < 0x10000 && type != ptWLess11 ? number << 8 : number;
}

// Installs the host's folder and message box for one call of the converter.
class HostScope {
public:
    // Sets the converter's program folder and routes its messages to the host for as long as the
    // scope lives. Only a reference to the host is kept, so the host must outlive the scope.
    explicit HostScope(const ConvertHost& host) : m_host(host)
    {
        const QByteArray folder = host.folder.toLocal8Bit();
        Kelvix_SetProgramFolder(folder.constData());
        Kelvix_SetMessageHandler(&HostScope::message, this);
    }
    // Removing the handler on exit keeps the converter from calling back into a scope that no
    // longer exists.
    ~HostScope() { Kelvix_SetMessageHandler(nullptr, nullptr); }

private:
    static void message(const char* text, void* self)
    {
        const ConvertHost& host = static_cast<HostScope*>(self)->m_host;
        if (host.showMessage) host.showMessage(QString::fromLatin1(text));
    }
    const ConvertHost& m_host;
};

} // namespace

bool ConvertServesType(unsigned type)
{
    return type == ptWLess6 || type == ptWLe10 || type == ptWLess11 || type == ptWLe15;
}

ConvertKind ConvertKindFor(unsigned type, const QString& version)
{
    const auto feature = [&](int n) { return VersionHasFeature(version, n, type); };
    // For types 10 and 15, the first feature the version has, in the order tested, picks the kind.
    // The kind carries its conversion-data folder, the base added to a typed number and the
    // allowed target range.
    switch (type) {
    case ptWLess6: return {ConvertKindId::Type6, "S2.", 2, 0x20000, "ConvInfo", 0x20000, 0x2FFFF, false};
    case ptWLe10:
        if (feature(1)) return {ConvertKindId::Hybrid, "S2.", 5, 0x20000, "ConvInfoHyb", 0x20000, 0x2FFFF, false};
        if (feature(2)) return {ConvertKindId::Gprs, "S3.", 5, 0x30000, "ConvInfoGPRS", 0x30000, 0x3FFFF, false};
        if (feature(17)) return {ConvertKindId::Family5, "S5.", 5, 0x50000, "ConvInfoTavu", 0x50000, 0x5FFFF, false};
        return {ConvertKindId::Base10, "S1.", 5, 0x10000, "ConvInfoZenta", 0x10000, 0x1FFFF, false};
    case ptWLe15:
        if (feature(31)) return {ConvertKindId::Type15B, "S4.10.", 2, 0x41000, "ConvInfoTessik", 0x40000, 0x4FFFF, false};
        return {ConvertKindId::Type15A, "S4.", 5, 0x40000, "ConvInfoDune", 0x40000, 0x4FFFF, false};
    default: {
        const bool shifted = broadbandWithFeature2(type, version);
        // Any other type, type 11 included, is broadband, and its range has no upper end (-1).
        // With feature 2 its base is lowered by BroadbandMiddleShift, and the kind is marked so
        // that the shift is undone whenever the version is shown.
        return {ConvertKindId::Broadband, "S0.", 5, shifted ? -BroadbandMiddleShift : 0, "ConvInfoBB", 0, -1, shifted};
    }
    }
}

int ConvertVersionNumber(const QString& text)
{
    QString digits = text;
    // Drops one leading S and at most two dots, then reads up to five hex digits: "S1.02.03" gives
    // 0x10203. Text that does not parse gives 0.
    if (digits.startsWith(u'S') || digits.startsWith(u's')) digits.remove(0, 1);
    for (int i = 0; i < 2; ++i)
        if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) digits.remove(dot, 1);
    bool ok = false;
    const int number = digits.left(5).toInt(&ok, 16);
    return ok && !digits.isEmpty() ? number : 0;
}

QString ConvertVersionText(int number)
{
    // The reverse layout: 0x10203 gives "S1.02.03" and 0x4A0B1 gives "S4.A0.B1". The two lower
    // bytes always take two digits, and everything is upper case.
    return QStringLiteral("S%1.%2.%3")
        .arg(number >> 16, 0, 16)
        .arg((number >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(number & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool ConvertAcceptsChar(const ConvertKind& kind, const QString& typed, QChar c)
{
    if (c.isDigit()) return true;
    // A digit is always accepted. A dot is accepted once, never first, and never for Type6.
    return kind.id != ConvertKindId::Type6 && c == u'.' && !typed.isEmpty() && !typed.contains(u'.');
}

QString NoConversionDataText(const ConvertKind& kind)
{
    return QStringLiteral("No conversion data exists for this panel kind (%1): its data cannot be converted to another version.")
        .arg(kind.folder);
}

QString ConvertMessage(int index)
{
    static const QStringList texts = {
        QStringLiteral("Not a valid version number."), {}, {}, {},
        QStringLiteral("Downgrade of version is not supported."),
        QStringLiteral("Conversion can be done up to version ?, continue ?"),
        QStringLiteral("Vovavu Dorezevire installation is probably corrupted. Please, reinstall and try again."),
        QStringLiteral("No conversion is needed."),
        QStringLiteral("Not enough memory to make the conversion."), {},
        QStringLiteral("File is already converted to the latest version supported."),
        QStringLiteral("Conversion successfully done. Signatures that go with parameters have been cleared. Event Log has "
                       "been cleared.")};
    // An index outside the list, or at an empty slot, gives an empty text. RunConversion's results
    // 6, 8 and 11 are indexes into this list.
    return texts.value(index);
}

ConvertPlan PlanConversion(const ConvertKind& kind, unsigned type, const QString& connectedVersion, const QString& typed,
                           const ConvertHost& host)
{
    ConvertPlan plan;
    int number = ConvertVersionNumber(typed);
    // Short numbers are moved into the middle byte before the base is added. For Base10, typed
    // "12" reads as 0x12, which is below 256, becomes 0x1200 and gives target 0x11200
    // ("S1.12.00"); typed "2.03" reads as 0x203 and gives 0x10203. Type6 entries are always
    // shifted.
    const bool smallMinor = kind.id == ConvertKindId::Type6 ||
                            ((kind.id == ConvertKindId::Base10 || kind.id == ConvertKindId::Hybrid) && number < 256);
    if (smallMinor) number <<= 8;
    plan.target = number + kind.base;
    plan.current = comparable(ConvertVersionNumber(connectedVersion), type);
    if (kind.broadbandShift) plan.current -= BroadbandMiddleShift;

    // An empty entry, or a target outside the kind's range, returns with the plan's default
    // verdict; a negative high means the range has no upper end.
    const bool valid = !typed.isEmpty() && plan.target >= kind.low && (kind.high < 0 || plan.target <= kind.high);
    if (!valid) return plan;  // InvalidVersion
    if (plan.target <= plan.current) {
        plan.verdict = plan.target < plan.current ? ConvertVerdict::Downgrade : ConvertVerdict::NoConversionNeeded;
        return plan;
    }

    // A panel kind the installation has no conversion data for: nothing is broken, there is
    // simply nothing to convert with.
    if (!QFileInfo(QDir(host.folder).filePath(kind.folder)).isDir()) {
        plan.verdict = ConvertVerdict::NoConversionData;
        return plan;
    }

    // The buffer goes in holding the target text, at most nine characters so that a terminating
    // zero stays, and is read back below as the version the converter can reach.
    char buffer[10] = {};
    const QByteArray targetText = ConvertVersionText(plan.target).toLatin1().left(9);
    std::memcpy(buffer, targetText.constData(), size_t(targetText.size()));
    const QByteArray source = ConvertVersionText(plan.current).toLatin1();
    const QByteArray folder = kind.folder.toLatin1();
    {
        const HostScope scope(host);
        // A failed check, or a highest version of 0, is reported as a corrupted installation.
        if (_Kelvix_Check(source.constData(), buffer, folder.constData(), &plan.highest) != 0 || plan.highest == 0) {
            plan.verdict = ConvertVerdict::Corrupted;
            return plan;
        }
    }
    plan.reachable = QByteArray(buffer);
    const int reachable = comparable(ConvertVersionNumber(QString::fromLatin1(plan.reachable)), type);
    if (plan.current >= plan.highest) {
        plan.verdict = ConvertVerdict::AlreadyLatest;
        return plan;
    }
    plan.verdict = ConvertVerdict::Convert;
    // When the reachable version differs from the target, a target above the highest asks whether
    // to stop at the highest, shown with the broadband shift undone. A reachable version no higher
    // than the current one needs no byte conversion, only the new version text.
    if (reachable != plan.target) {
        if (plan.highest < plan.target) {
            plan.verdict = ConvertVerdict::AskUpToHighest;
            plan.highestText = ConvertVersionText(plan.highest + (kind.broadbandShift ? BroadbandMiddleShift : 0));
        } else if (plan.current >= reachable) {
            plan.verdict = ConvertVerdict::Relabel;
        }
    }
    return plan;
}

void AcceptHighest(ConvertPlan& plan)
{
    // Used once the user agrees to stop at the highest version; reachable keeps what the check
    // returned.
    plan.target = plan.highest;
    plan.verdict = ConvertVerdict::Convert;
}

QString ConvertTargetText(const ConvertKind& kind, const ConvertPlan& plan)
{
    return ConvertVersionText(plan.target + (kind.broadbandShift ? BroadbandMiddleShift : 0));
}

int RunConversion(TData1& data, const ConvertKind& kind, const ConvertPlan& plan, const ConvertHost& host)
{
    const uint8_t* image = data.ParData->Buffer();
    int length = data.ParData->bufferSize();  // what the buffer really holds
    // Only Convert runs the image through the converter, which also sets length to the converted
    // size. Relabel keeps the bytes as they are, and any other verdict fails with 6.
    if (plan.verdict == ConvertVerdict::Convert) {
        const QByteArray source = ConvertVersionText(plan.current).toLatin1();
        uint8_t* converted = nullptr;
        const HostScope scope(host);
        if (_Kelvix_BufToBuf(image, length, &converted, &length, source.constData(), plan.reachable.constData()) != 0 ||
            !converted)
            return 6;
        image = converted;
    } else if (plan.verdict != ConvertVerdict::Relabel) {
        return 6;
    }
    // A result of the wrong size for the panel type fails with 6 before anything in data changes.
    if (length != ExpectedImageLength(data.PanelType)) return 6;
    std::vector<uint8_t> newImage, names;
    // Both copies are made before data is touched, so running out of memory (8) leaves data as it
    // was. The names must be copied before SetUpImagesForType replaces them.
    try {
        newImage.assign(image, image + length);
        if (const uint8_t* old = data.Names->Buffer()) names.assign(old, old + data.Names->bufferSize());
    } catch (const std::bad_alloc&) {
        return 8;
    }

    data.ParData->setBuffer(std::move(newImage));
    data.PanelVersion = ConvertTargetText(kind, plan);
    // Sizing the images for the type gives a fresh identity memory; its names are kept, only the
    // module signatures that went with the old parameters are cleared.
    data.SetUpImagesForType();
    // The old names are cut to the new size or padded with 0xFF, then the signature bytes are set
    // to 0xFF as far as the image reaches.
    names.resize(size_t(data.Names->byteSize()), 0xFF);
    std::fill(names.begin() + std::min<size_t>(SignatureFirst, names.size()),
              names.begin() + std::min<size_t>(SignatureLast + 1, names.size()), uint8_t(0xFF));
    data.Names->setBuffer(std::move(names));
    data.Names->Modified = true;
    // After the converted image becomes the reference, it is still marked modified and the event
    // log is emptied; 11 is the index of the success message.
    data.SetReferenceImage(data.ParData->Buffer(), data.ParData->byteSize());
    data.ParData->Modified = true;
    data.Log->freeBuffer();
    data.Log->Length = 0;
    return 11;
}
