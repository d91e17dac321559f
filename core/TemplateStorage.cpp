// GLib's headers use the word "signals", which Qt defines as a macro: they come first, and this
// file is compiled without Qt's keywords and without the precompiled Qt header.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "core/TemplateStorage.h"

#include "core/CompoundFileCheck.h"
#include "core/SaveFile.h"
#include "params/CodePage.h"

#include <QFile>
#include <QtEndian>
#include <array>
#include <memory>
#include <optional>

// Streams are looked up by this exact key, including its leading control byte.
const QByteArray SummaryStreamName = QByteArray("\005SummaryInformation");

namespace {

// Deleter for GPtr: each GPtr owns one reference, and a null pointer is left alone.
struct GObjectUnref {
    void operator()(void* object) const
    {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// GLib's messages on this thread go to this list while a compound file is read (libgsf warns
// about damaged files); at any other time, and on other threads, they go where they always went.
thread_local QStringList* t_gsfMessages = nullptr;

void gsfLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    // While a capture is active, non-fatal messages go into its list. Fatal and error messages,
    // and all messages without a capture, go to GLib's default handler.
    if (t_gsfMessages && !(level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR))) {
        t_gsfMessages->append(QString::fromUtf8(message ? message : ""));
        return;
    }
    g_log_default_handler(domain, level, message, nullptr);
}

// Collects GLib's messages of the current thread for as long as it lives.
class GsfMessageCapture {
public:
    // Keeps the previous list so that a nested capture restores the outer one when it ends. It
    // cannot be copied, so that restore happens only once.
    explicit GsfMessageCapture(QStringList& into) : m_previous(t_gsfMessages) { t_gsfMessages = &into; }
    ~GsfMessageCapture() { t_gsfMessages = m_previous; }
    GsfMessageCapture(const GsfMessageCapture&) = delete;
    GsfMessageCapture& operator=(const GsfMessageCapture&) = delete;

private:
    QStringList* m_previous;
};

void initGsf()
{
    // Thread-safe static initialization runs this once per process. It installs the handler for
    // the default domain and the listed library domains, at every level except error.
    static const bool done = [] {
        gsf_init();
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR);
        for (const char* domain : std::initializer_list<const char*>{nullptr, "libgsf", "libgsf:msole", "GLib", "GLib-GObject", "GLib-GIO"})
            g_log_set_handler(domain, levels, gsfLogHandler, nullptr);
        return true;
    }();
    (void)done;
}

// A stream's bytes; nothing for a stream longer than a template file may be.
std::optional<QByteArray> readInput(GsfInput* input)
{
    const gsf_off_t size = gsf_input_size(input);
    // A negative or oversized length gives nothing, which loadBytes reports as TooLarge.
    if (size < 0 || size > MaxTemplateFileSize) return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(input, size_t(size), reinterpret_cast<guint8*>(bytes.data()))) return QByteArray();
    return bytes;
}

// ---- Property set stream

constexpr std::array<uint8_t, 16> kSummaryFormatId{0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                  0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
// Index k of the texts is stored under kSummaryIds[k]; for example, texts[0] goes to id 4.
constexpr std::array<uint32_t, 5> kSummaryIds{4, 2, 3, 5, 6};  // author, title, subject, keywords, comments
constexpr uint16_t VT_I2 = 0x0002, VT_LPSTR = 0x001E, VT_LPWSTR = 0x001F;
constexpr uint32_t PID_CODEPAGE = 1;

void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
// Pads every value to a four-byte boundary.
void pad4(QByteArray& out)
{
    while (out.size() % 4) out.append('\0');
}

bool get16(const QByteArray& in, qsizetype at, uint16_t& v)
{
    // On a range failure `v` keeps its earlier value.
    if (at < 0 || at + 2 > in.size()) return false;
    v = qFromLittleEndian<uint16_t>(in.constData() + at);
    return true;
}
bool get32(const QByteArray& in, qsizetype at, uint32_t& v)
{
    if (at < 0 || at + 4 > in.size()) return false;
    v = qFromLittleEndian<uint32_t>(in.constData() + at);
    return true;
}

// 65001 decodes as UTF-8. 1200 reads the bytes as 16-bit characters, dropping an odd last byte.
// Other pages go through CodePage.
QString decode8Bit(const QByteArray& bytes, int codePage)
{
    if (codePage == 65001) return QString::fromUtf8(bytes);
    if (codePage == 1200)
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    return CodePage::toUnicode(codePage, bytes);
}

QString withoutTerminator(QString text)
{
    // Stored lengths include the terminator, so the text is cut at the first NUL.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

QByteArray BuildSummaryStream(const QStringList& texts)
{
    // The section: count, then (id, offset) pairs, then the values.
    QByteArray values;
    std::vector<std::pair<uint32_t, uint32_t>> index;
    // The size and count take 8 bytes, plus 8 for each (id, offset) pair. With five ids plus the
    // code page that is 8 + 48 = 56, and offsets count from the section's start.
    const qsizetype headerSize = 8 + 8 * qsizetype(kSummaryIds.size() + 1);
    // The code page comes first at offset 56: type, two padding bytes, 1200, and two more padding
    // bytes, 8 bytes in all.
    index.push_back({PID_CODEPAGE, uint32_t(headerSize + values.size())});
    put16(values, VT_I2);
    put16(values, 0);
    put16(values, 1200);
    put16(values, 0);
    for (size_t k = 0; k < kSummaryIds.size(); ++k) {
        index.push_back({kSummaryIds[k], uint32_t(headerSize + values.size())});
        // A missing text gives an empty string, so all five properties are always written.
        const QString text = texts.value(qsizetype(k));
        put16(values, VT_LPWSTR);
        put16(values, 0);
        // Counts characters including the NUL. "ab" gives 3, followed by 4 bytes of characters, 2
        // of NUL, and 2 of padding.
        put32(values, uint32_t(text.size() + 1));
        values.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        put16(values, 0);
        pad4(values);
    }
    QByteArray section;
    put32(section, uint32_t(headerSize + values.size()));
    put32(section, uint32_t(index.size()));
    for (const auto& [id, offset] : index) {
        put32(section, id);
        put32(section, offset);
    }
    section += values;

    QByteArray stream;
    put16(stream, 0xFFFE);  // byte order
    put16(stream, 0);       // version
    put32(stream, 0x00020006);
    stream.append(16, '\0');  // class id
    put32(stream, 1);
    stream.append(reinterpret_cast<const char*>(kSummaryFormatId.data()), 16);
    // The header takes 28 bytes and the format id 16 more, so this field holds 48, where the
    // section begins.
    put32(stream, uint32_t(stream.size() + 4));
    return stream + section;
}

bool ParseSummaryStream(const QByteArray& stream, QStringList& texts)
{
    uint16_t byteOrder = 0;
    uint32_t sets = 0;
    // The set count lies at 24, after the byte order, version, system field and class id.
    if (!get16(stream, 0, byteOrder) || byteOrder != 0xFFFE || !get32(stream, 24, sets)) return false;
    uint32_t section = 0;
    bool found = false;
    // Looks at up to 16 entries of 20 bytes each, starting at 28. The first one carrying the
    // summary format id gives the section offset.
    for (uint32_t s = 0; s < std::min<uint32_t>(sets, 16) && !found; ++s) {
        const qsizetype at = 28 + 20 * qsizetype(s);
        if (at + 20 > stream.size()) return false;
        found = memcmp(stream.constData() + at, kSummaryFormatId.data(), 16) == 0 && get32(stream, at + 16, section);
    }
    uint32_t count = 0;
    if (!found || !get32(stream, qsizetype(section) + 4, count)) return false;

    std::map<uint32_t, qsizetype> offsets;
    // Reads at most 1024 entries. A repeated id keeps its last offset, and offsets are made
    // absolute.
    for (uint32_t p = 0; p < std::min<uint32_t>(count, 1024); ++p) {
        uint32_t id = 0, offset = 0;
        const qsizetype at = qsizetype(section) + 8 + 8 * qsizetype(p);
        if (!get32(stream, at, id) || !get32(stream, at + 4, offset)) return false;
        offsets[id] = qsizetype(section) + qsizetype(offset);
    }
    int codePage = CodePage::Ansi;
    uint16_t type = 0, value = 0;
    // The code page counts only when its type is VT_I2; otherwise CodePage::Ansi is used.
    if (offsets.count(PID_CODEPAGE) && get16(stream, offsets[PID_CODEPAGE], type) && type == VT_I2 &&
        get16(stream, offsets[PID_CODEPAGE] + 4, value))
        codePage = value;

    // The texts are cleared only after the header has been parsed; a refusal further on leaves the
    // texts read up to that point.
    texts.clear();
    for (uint32_t id : kSummaryIds) {
        QString text;
        uint32_t length = 0;
        const auto it = offsets.find(id);
        // A missing property gives an empty text in its place, so a successful parse always yields
        // five entries.
        if (it != offsets.end() && get16(stream, it->second, type) && get32(stream, it->second + 4, length)) {
            const qsizetype start = it->second + 8;
            // A wide length counts characters, so length 3 means 6 bytes.
            const qsizetype bytes = type == VT_LPWSTR ? qsizetype(length) * 2 : qsizetype(length);
            // Any other type, or a length running past the stream, refuses the whole stream.
            if ((type != VT_LPWSTR && type != VT_LPSTR) || length > uint32_t(stream.size()) ||
                start + bytes > stream.size())
                return false;
            const QByteArray raw = stream.mid(start, bytes);
            text = type == VT_LPWSTR ? QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2)
                                     : decode8Bit(raw, codePage);
        }
        texts << withoutTerminator(text);
    }
    return true;
}

// ---- Compound files

uint32_t CompoundFile::load(const QString& path)
{
    initGsf();
    streams.clear();
    warnings.clear();
    problem.clear();
    // A missing file gives FileNotFound, and any read failure other than size gives AccessDenied.
    if (!QFile::exists(path)) return StorageStatus::FileNotFound;
    const FileBytes file = ReadFileUpTo(path, MaxTemplateFileSize);
    if (file.status == FileBytes::TooLarge) return StorageStatus::TooLarge;
    if (file.status != FileBytes::Ok) return StorageStatus::AccessDenied;
    return loadBytes(file.bytes);
}

uint32_t CompoundFile::loadBytes(const QByteArray& bytes)
{
    initGsf();
    streams.clear();
    warnings.clear();
    problem.clear();
    // The library trusts the file's structure; a hostile one never reaches it.
    const CompoundFileCheck check = CheckCompoundFile(bytes);
    // A file that is not a compound file and one that is damaged get different statuses; `problem`
    // holds the reason for the latter.
    if (!check.compound) return StorageStatus::NotCompoundFile;
    if (!check.ok()) {
        problem = check.problem;
        return StorageStatus::Corrupt;
    }
    // The capture lasts until the function returns, so messages from reading the streams go to
    // `warnings`.
    const GsfMessageCapture capture(warnings);
    // FALSE leaves the memory with `bytes`, which outlives `input`. `root` is declared after
    // `input`, so it is released first.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), FALSE));
    GPtr<GsfInfile> root(input ? gsf_infile_msole_new(input.get(), nullptr) : nullptr);
    if (!root) return StorageStatus::NotCompoundFile;
    for (int i = 0; i < gsf_infile_num_children(root.get()); ++i) {
        GPtr<GsfInput> child(gsf_infile_child_by_index(root.get(), i));
        const char* name = gsf_infile_name_by_index(root.get(), i);
        // A child that is itself a storage reports a child count of 0 or more, and is skipped.
        if (!child || !name || (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0))
            continue;  // a storage, not a stream: templates have none
        std::optional<QByteArray> bytes = readInput(child.get());
        // One oversized stream refuses the whole file.
        if (!bytes) return StorageStatus::TooLarge;
        streams[QByteArray(name)] = std::move(*bytes);
    }
    return StorageStatus::Ok;
}

uint32_t CompoundFile::save(const QString& path) const
{
    initGsf();
    // The file is built whole in memory and then written in one step.
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    GPtr<GsfOutfile> root(gsf_outfile_msole_new(memory.get()));
    if (!root) return StorageStatus::WriteFault;
    for (const auto& [name, bytes] : streams) {
        // FALSE makes each child a stream; the map writes the streams in name order.
        GPtr<GsfOutput> child(gsf_outfile_new_child(root.get(), name.constData(), FALSE));
        if (!child || !gsf_output_write(child.get(), size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData())) ||
            !gsf_output_close(child.get()))
            return StorageStatus::WriteFault;
    }
    // Closing the root completes the file's structure in memory; only then are the bytes read.
    if (!gsf_output_close(GSF_OUTPUT(root.get()))) return StorageStatus::WriteFault;
    const auto* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(gsf_output_size(memory.get())));
    try {
        SaveFileAtomically(path, bytes);
    } catch (const EFileError&) {
        return StorageStatus::AccessDenied;
    }
    return StorageStatus::Ok;
}

bool ReadSummary(const QString& path, QStringList& texts)
{
    CompoundFile file;
    if (file.load(path) != StorageStatus::Ok) return false;
    const auto it = file.streams.find(SummaryStreamName);
    return it != file.streams.end() && ParseSummaryStream(it->second, texts);
}

bool WriteSummary(const QString& path, const QStringList& texts)
{
    CompoundFile file;
    // The file must already load; its other streams are kept and written back with the new
    // summary.
    if (file.load(path) != StorageStatus::Ok) return false;
    file.streams[SummaryStreamName] = BuildSummaryStream(texts);
    return file.save(path) == StorageStatus::Ok;
}

uint32_t ReadStorageStream(const QString& path, const QByteArray& name, QByteArray& text)
{
    CompoundFile file;
    // A load status is returned unchanged, and a missing stream also reads as FileNotFound.
    if (const uint32_t status = file.load(path)) return status;
    const auto it = file.streams.find(name);
    if (it == file.streams.end()) return StorageStatus::FileNotFound;
    text = it->second;
    return StorageStatus::Ok;
}

bool WriteStorageStream(const QString& path, const QByteArray& name, const QByteArray& text)
{
    CompoundFile file;
    if (file.load(path) != StorageStatus::Ok) return false;
    file.streams[name] = text;
    return file.save(path) == StorageStatus::Ok;
}

bool CreateTemplateStorage(const QString& path, const QByteArray& data)
{
    CompoundFile file;
    // The new file holds only "Data", and it replaces any file already at `path`.
    file.streams["Data"] = data;
    return file.save(path) == StorageStatus::Ok;
}
