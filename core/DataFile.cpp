/*
 * Reads and writes exported data files in two layouts and moves their contents into and out of a
 * TData1. ParseDataFile walks the little-endian header of field lengths and panel type, undoes the
 * text block's scrambling or legacy offset, checks the image size and splits the passcode from the
 * fields. BuildDataFile writes those parts back, in the current layout only. Reading runs
 * LoadDataFile, then the passcode callback, then fills the module's images, and every refusal
 * comes before the module is touched. Writing runs CurrentDataFile, then BuildDataFile, then
 * SaveFileAtomically.
 */
#include "core/DataFile.h"

#include "converter/DataFileLimits.h"
#include "converter/DataFileScramble.h"
#include "core/DataModule.h"
#include "core/Versions.h"
#include "params/CodePage.h"

#include <QFile>
#include <QtEndian>


namespace {

// The text block starts with a six-byte passcode; a current file may declare up to 50 fields, a
// legacy file always has five.
constexpr int kPasscodeLength = 6;
constexpr int kMaxFields = 50;
constexpr int kLegacyFields = 5;

// Reads little-endian 32-bit integers from a byte array without ever passing its end.
class Reader {
public:
    // Holds a reference, so the array must outlive the reader.
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool readInt(int32_t& value)
    {
        if (remaining() < 4) return false;
        value = qFromLittleEndian<int32_t>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    // No bounds check: mid() returns fewer bytes past the end while the position still moves by
    // count, so callers check remaining() first.
    QByteArray take(qsizetype count)
    {
        const QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

void appendInt(QByteArray& out, int32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QString ansi(const QByteArray& bytes) { return CodePage::toUnicode(CodePage::Ansi, bytes); }
QByteArray toAnsi(const QString& text) { return CodePage::fromUnicode(CodePage::Ansi, text); }

// Cut to the buffer's size; empty when there is no buffer or the length is zero or negative.
QByteArray imageBytes(const TDataInfo& image, int length)
{
    if (!image.hasBuffer() || length <= 0) return {};
    return QByteArray(reinterpret_cast<const char*>(image.Buffer()), std::min(length, image.bufferSize()));
}

// A new zeroed buffer of `length` bytes receives `bytes`. The image's Modified flag is left alone:
// only opening a file as the current data clears it.
void fillImage(TDataInfo& image, int length, const QByteArray& bytes)
{
    // A shorter source leaves the tail zero and a longer one is cut: a 4090-byte file image in a
    // 4096-byte ParData ends in six zero bytes.
    image.allocateBuffer(length);
    memcpy(image.Buffer(), bytes.constData(), size_t(std::min<qsizetype>(length, bytes.size())));
}

} // namespace

ParsedDataFile ParseDataFile(const QByteArray& bytes)
{
    const auto refuse = [](const QString& reason) {
        ParsedDataFile refused;
        refused.refusal = reason;
        return refused;
    };
    Reader in(bytes);
    DataFileImage file;
    int32_t first = 0;
    if (!in.readInt(first)) return refuse(QStringLiteral("File of %1 bytes, too short for a data file").arg(bytes.size()));
    // Zero or more is the length of field 0 of a legacy five-field file; a negative value is minus
    // the field count of a current file, whose panel type follows at once.
    file.legacy = first >= 0;
    int fieldCount = kLegacyFields;
    QList<int32_t> lengths;
    if (file.legacy) {
        lengths << first;
    } else {
        // Checked before negating, so the most negative value never overflows: -7 gives seven
        // fields, -51 is refused.
        if (first < -kMaxFields)
            return refuse(QStringLiteral("%1 fields, more than %2").arg(-int64_t(first)).arg(kMaxFields));
        fieldCount = -first;
        if (!in.readInt(file.panelType)) return refuse(QStringLiteral("The file ends before the panel type"));
    }
    while (lengths.size() < fieldCount) {
        int32_t length = 0;
        if (!in.readInt(length)) return refuse(QStringLiteral("The file ends inside the field lengths"));
        if (length < 0) return refuse(QStringLiteral("Field %1 has the negative length %2").arg(lengths.size()).arg(length));
        lengths << length;
    }
    // Summed in 64 bits, so fifty lengths near the 32-bit maximum cannot wrap and slip past the
    // check below.
    int64_t headerLength = kPasscodeLength;
    for (int32_t length : lengths) headerLength += length;
    // The header and eight more bytes must remain, so the take() below stays inside the array.
    if (in.remaining() < headerLength + 8)
        return refuse(QStringLiteral("Field lengths of %1 bytes in all, past the end of the file (%2 bytes left)")
                          .arg(headerLength)
                          .arg(in.remaining()));

    QByteArray header = in.take(qsizetype(headerLength));
    auto* text = reinterpret_cast<uint8_t*>(header.data());
    // A legacy file keeps its panel type after the text block, a current file before the field
    // lengths.
    if (file.legacy) {
        DataFileScramble::AddLegacyOffset(text, size_t(header.size()));
        if (!in.readInt(file.panelType)) return refuse(QStringLiteral("The file ends before the panel type"));
    } else {
        DataFileScramble::Unscramble(text, size_t(header.size()));
    }

    const qsizetype rest = in.remaining();
    // Only whether the type has data files is checked; the image is not compared with
    // ExpectedImageLength.
    if (ExpectedImageLength(unsigned(file.panelType)) == 0)
        return refuse(QStringLiteral("Panel type %1, which has no data files").arg(file.panelType));
    // value() gives 0 for a missing index, so a file of fewer than three fields is refused as
    // having an empty version.
    if (lengths.value(2) == 0) return refuse(QStringLiteral("Empty version field"));
    // Expected equals rest for 3168 or 4090 and is 4096 otherwise, so any other size fails: 4095
    // gives expected 4096 and a refusal.
    const int expected = (rest == 3168 || rest == 4090) ? int(rest) : 4096;
    if (rest != expected)
        return refuse(QStringLiteral("Image of %1 bytes, where type %2 takes 3168, 4090 or 4096")
                          .arg(rest)
                          .arg(file.panelType));
    file.image = in.take(rest);

    file.passcode = header.left(kPasscodeLength);
    qsizetype at = kPasscodeLength;
    for (int32_t length : lengths) {
        file.fields << header.mid(at, length);
        at += length;
    }
    ParsedDataFile parsed;
    parsed.emplace(std::move(file));
    return parsed;
}

// Always the current layout, even for a file parsed as legacy; the lengths describe the plain
// fields, and only the passcode and fields are scrambled.
QByteArray BuildDataFile(const DataFileImage& file)
{
    QByteArray out;
    appendInt(out, -int32_t(file.fields.size()));
    appendInt(out, file.panelType);
    // Padded with spaces or cut to exactly six bytes, so field 0 starts where ParseDataFile looks
    // for it.
    QByteArray header = file.passcode.leftJustified(kPasscodeLength, ' ', true);
    for (const QByteArray& field : file.fields) {
        appendInt(out, int32_t(field.size()));
        header += field;
    }
    DataFileScramble::Scramble(reinterpret_cast<uint8_t*>(header.data()), size_t(header.size()));
    return out + header + file.image;
}

uint32_t ToMsDosDateTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Year offset from 1980 clamped to seven bits, seconds in two-second steps: 14:30:27 gives
    // 14<<11 | 30<<5 | 13 = 29645 and reads back as 14:30:26.
    const uint32_t date = uint32_t(std::clamp(d.year() - 1980, 0, 127) << 9 | d.month() << 5 | d.day());
    const uint32_t clock = uint32_t(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return date << 16 | clock;
}

QDateTime FromMsDosDateTime(uint32_t value)
{
    const uint32_t date = value >> 16, clock = value & 0xFFFF;
    return QDateTime(QDate(int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31)),
                     QTime(int(clock >> 11), int(clock >> 5 & 63), int(clock & 31) * 2));
}

ParsedDataFile LoadDataFile(const QString& path)
{
    // An unreadable file throws, while one over the limit comes back as a refusal like a malformed
    // file.
    const FileBytes file = ReadFileUpTo(path, DataFileLimits::MaxFileSize);
    if (file.status == FileBytes::CannotRead)
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.error).toStdString());
    if (file.status == FileBytes::TooLarge) {
        ParsedDataFile refused;
        refused.refusal = QStringLiteral("File of more than %1 bytes").arg(DataFileLimits::MaxFileSize);
        return refused;
    }
    return ParseDataFile(file.bytes);
}

// A byte 512 of 0xFF or 0 counts as no signature; SetUpImagesForType fills Names with 0xFF, so an
// unwritten memory keeps the plain version.
QString VersionLabelText(const QString& version, const QByteArray& names)
{
    // The panel's own signature, at the start of the module versions copied into the identity
    // memory, tells the version the panel really runs.
    if (names.size() > 525 && uint8_t(names[512]) != 0xFF && names[512] != 0 && version.startsWith(u'S'))
        return SignVersionText(names.mid(512));
    return version;
}

DataFileReadResult ReadDataFile(TData1& data, const QString& path, int purpose, const PasscodeCheck& askPasscode,
                                DataFileInfo* info)
{
    if (path.isEmpty()) return {DataFileRead::Cancelled};
    const ParsedDataFile file = LoadDataFile(path);
    if (!file) return {DataFileRead::WrongFormat, file.refusal};
    if (!askPasscode || !askPasscode(file->passcode)) return {DataFileRead::Cancelled};

    const unsigned type = unsigned(file->panelType);
    const QString version = ansi(file->field(2));
    if (purpose == 2 && (type != data.PanelType ||
                         VersionClass(type, version) != VersionClass(data.PanelType, data.PanelVersion)))
        return {DataFileRead::DoesNotFit, QStringLiteral("Panel type %1 version %2 against the open type %3 version %4")
                                              .arg(type)
                                              .arg(version, QString::number(data.PanelType), data.PanelVersion)};

    // Type and version are set and the images resized first; the Modified flags are cleared here
    // because fillImage leaves them alone.
    if (purpose == 1) {
        data.PanelType = type;
        data.PanelVersion = version;
        data.DataLoaded = 1;
        data.SetUpImagesForType();
        data.ParData->Modified = data.Names->Modified = false;
    }
    // ParData->Length is the length set for the type, while the file image may be 3168, 4090 or
    // 4096 bytes; fillImage cuts or zero-fills.
    fillImage(*data.ParData, data.ParData->Length, file->image);
    // The identity memory takes the size of field 5, not the 992 bytes SetUpImagesForType set.
    data.Names->Length = int(file->field(5).size());
    fillImage(*data.Names, data.Names->Length, file->field(5));
    // A comparison read replaces only the image and identity memory; log, reference image and info
    // stay.
    if (purpose != 1) return {DataFileRead::Ok};

    DataFileInfo shown{ansi(file->field(0)), version, file->passcode, type == ptWLess11};
    shown.versionLabel = VersionLabelText(version, file->field(5));

    const QByteArray log = file->field(7);
    if (log.isEmpty()) {
        data.Log->freeBuffer();
        data.Log->Length = 0;
    } else {
        // Length counts records: 80 bytes of 8-byte records give 10; max() keeps a zero record
        // length from dividing by zero.
        data.Log->Length = int(log.size()) / std::max(data.Log->RecordLength, 1);
        data.Log->setBuffer(reinterpret_cast<const uint8_t*>(log.constData()), int(log.size()));
        data.LogUploadTime = ansi(file->field(8));
    }
    data.Log->Modified = false;
    // Later differences are counted from the image just loaded.
    data.SetReferenceImage(data.ParData->Buffer(), data.ParData->bufferSize());
    if (info) *info = shown;
    return {DataFileRead::Ok};
}

QString TextNotForDataFile(const QString& what, const QString& text)
{
    const QString missing = CodePage::missingCharacters(CodePage::Ansi, text);
    if (missing.isEmpty()) return {};
    QStringList quoted;
    // A character outside the basic plane takes two QChars; it is quoted as one and its low
    // surrogate skipped.
    for (qsizetype i = 0; i < missing.size(); ++i) {
        const qsizetype n = missing[i].isHighSurrogate() && i + 1 < missing.size() ? 2 : 1;
        quoted << QStringLiteral("\"%1\"").arg(missing.mid(i, n));
        i += n - 1;
    }
    return QStringLiteral("%1 \"%2\" has characters that code page %3 of the data file cannot hold: %4")
        .arg(what, text, CodePage::pageName(CodePage::Ansi), quoted.join(QStringLiteral(", ")));
}

DataFileImage CurrentDataFile(const TData1& data, const QByteArray& passcode, const QString& panelId)
{
    // A character the file's code page cannot hold would be stored as "?" and read back changed.
    for (const auto& [what, text] : {std::pair{QStringLiteral("The panel ID"), panelId},
                                     std::pair{QStringLiteral("The version"), data.PanelVersion}})
        if (const QString refusal = TextNotForDataFile(what, text); !refusal.isEmpty())
            throw EFileError(refusal.toStdString());
    DataFileImage file;
    file.panelType = int32_t(data.PanelType);
    file.passcode = passcode;
    // Seven fields always, two more for a log with records; field 5 copies the whole Names buffer
    // rather than Names->Length bytes.
    file.fields = {toAnsi(panelId), {}, toAnsi(data.PanelVersion), {}, "8",
                   imageBytes(*data.Names, data.Names->bufferSize()), "FALSE"};
    const TDataInfo& log = *data.Log;
    if (log.hasBuffer() && log.Length > 0) {  // the log holds records
        const QString uploaded = !data.LogUploadTime.isEmpty()
                                     ? data.LogUploadTime
                                     : QString::number(ToMsDosDateTime(QDateTime::currentDateTime()));
        file.fields << imageBytes(log, log.Length * log.RecordLength) << toAnsi(uploaded);
    }
    file.image = imageBytes(*data.ParData, data.ParData->Length);
    return file;
}

void WriteDataFile(TData1& data, const QString& path, const QByteArray& passcode, const QString& panelId,
                   bool fromFile)
{
    // If saving throws, the steps below are skipped and the image keeps its Modified state and old
    // reference.
    SaveFileAtomically(path, BuildDataFile(CurrentDataFile(data, passcode, panelId)));
    if (!fromFile) return;
    data.SetReferenceImage(data.ParData->Buffer(), data.ParData->bufferSize());
    data.ParData->Modified = false;
}
