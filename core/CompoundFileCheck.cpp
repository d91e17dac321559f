/*
 * Checks that an OLE compound file, as templates are stored, is well formed, and returns the first
 * problem found as text. CheckCompoundFile looks for the signature, then Checker::run reads the
 * header, the sector table with its extension list, the directory chain, the entry tree, the mini
 * stream with its table, and finally every stream's chain. Each step needs fields filled in by the
 * steps before it. All sector chains are claimed in one shared flag vector, and small streams in a
 * second one. A sector that is out of range, reused by two structures, or missing from a chain
 * ends the check.
 */
#include "core/CompoundFileCheck.h"

#include <QtEndian>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t NoEntry = 0xFFFFFFFF;
constexpr qsizetype EntrySize = 128;
constexpr uint32_t MiniStreamCutoff = 4096;
constexpr uint32_t MiniSectorSize = 64;
constexpr int HeaderFatEntries = 109;
constexpr uint8_t TypeStorage = 1, TypeStream = 2, TypeRoot = 5;

// Reads the file's fixed-size fields; every caller has checked the range first.
class Bytes {
public:
    // Keeps a reference to the caller's array, so the Checker must not outlive the QByteArray
    // handed to it.
    explicit Bytes(const QByteArray& data) : m_data(data) {}
    qsizetype size() const { return m_data.size(); }
    // Written as `at <= size - n` so that a large `at + n` cannot overflow. Reads that depend on
    // sectorOffset rely on claim having kept the sector below m_sectorCount.
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= m_data.size() - n; }
    uint8_t u8(qsizetype at) const { return uint8_t(m_data[at]); }
    uint16_t u16(qsizetype at) const { return qFromLittleEndian<uint16_t>(m_data.constData() + at); }
    uint32_t u32(qsizetype at) const { return qFromLittleEndian<uint32_t>(m_data.constData() + at); }
    uint64_t u64(qsizetype at) const { return qFromLittleEndian<uint64_t>(m_data.constData() + at); }

private:
    const QByteArray& m_data;
};

// The defaults mark "no sibling, no child" and "empty chain" until entryAt fills the fields from
// the file.
struct Entry {
    uint8_t type = 0;
    uint32_t left = NoEntry, right = NoEntry, child = NoEntry, start = EndOfChain;
    uint64_t size = 0;
};

class Checker {
public:
    explicit Checker(const QByteArray& file) : m_file(file) {}

    QString run()
    {
        // The order matters: readFat needs the header's counts, readDirectory follows m_fat,
        // walkTree needs m_entries, and readMiniStream needs the root entry plus m_fat. Only after
        // that can claimStream use m_miniFat and m_miniUsed.
        if (!readHeader() || !readFat() || !readDirectory() || !walkTree() || !readMiniStream()) return m_problem;
        for (const Entry& stream : m_streams)
            if (!claimStream(stream)) return m_problem;
        return {};
    }

private:
    bool fail(const QString& problem)
    {
        m_problem = problem;
        return false;
    }

    // The 512-byte header occupies the first slot, so sector 0 starts one sector size in. For
    // example, with 512-byte sectors, sector 3 starts at byte 2048, and with 4096-byte sectors
    // sector 0 starts at byte 4096.
    qsizetype sectorOffset(uint32_t sector) const { return (qsizetype(sector) + 1) * m_sectorSize; }

    bool readHeader()
    {
        if (!m_file.has(0, 512)) return fail(QStringLiteral("The header is cut short."));
        if (m_file.u16(0x1C) != 0xFFFE) return fail(QStringLiteral("The byte order mark is wrong."));
        const uint16_t shift = m_file.u16(0x1E);
        if (shift != 9 && shift != 12) return fail(QStringLiteral("Sectors of 2^%1 bytes are not used by templates.").arg(shift));
        if (m_file.u16(0x20) != 6) return fail(QStringLiteral("The small sectors are not 64 bytes long."));
        if (m_file.u32(0x38) != MiniStreamCutoff) return fail(QStringLiteral("The small-stream limit is not 4096 bytes."));
        m_sectorSize = qsizetype(1) << shift;
        // The first sector slot is the header's, so it is not counted. For example, a 5120-byte
        // file with 512-byte sectors has 10 − 1 = 9 sectors.
        m_sectorCount = m_file.size() / m_sectorSize - 1;
        if (m_sectorCount <= 0) return fail(QStringLiteral("The file holds no sector."));
        // One flag per sector, shared by every chain claimed later, so overlapping structures are
        // caught.
        m_used.assign(size_t(m_sectorCount), 0);
        m_fatSectorCount = m_file.u32(0x2C);
        m_firstDirectory = m_file.u32(0x30);
        m_firstMiniFat = m_file.u32(0x3C);
        m_miniFatSectorCount = m_file.u32(0x40);
        m_firstDifat = m_file.u32(0x44);
        m_difatSectorCount = m_file.u32(0x48);
        // At least one table sector is needed, and there cannot be more table sectors than sectors
        // in the file.
        if (m_fatSectorCount == 0 || m_fatSectorCount > uint64_t(m_sectorCount))
            return fail(QStringLiteral("The sector table claims %1 sectors in a file of %2.").arg(m_fatSectorCount).arg(m_sectorCount));
        return true;
    }

    // Marks a sector as read; false when it lies outside the file or was read before.
    bool claim(uint32_t sector, const QString& what)
    {
        if (sector >= uint64_t(m_sectorCount)) return fail(QStringLiteral("%1 points outside the file (sector %2).").arg(what).arg(sector));
        if (m_used[sector]) return fail(QStringLiteral("%1 reuses sector %2, which another part of the file uses.").arg(what).arg(sector));
        m_used[sector] = 1;
        return true;
    }

    // The sectors of the sector table, from the header's list and the chain of extension sectors.
    bool readFat()
    {
        std::vector<uint32_t> fatSectors;
        for (int i = 0; i < HeaderFatEntries && fatSectors.size() < m_fatSectorCount; ++i)
            fatSectors.push_back(m_file.u32(0x4C + 4 * i));
        // Each extension sector holds sectorSize/4 − 1 table-sector numbers, and its last word
        // links to the next one. With 512-byte sectors that is 127 numbers plus the link.
        const qsizetype perDifat = m_sectorSize / 4 - 1;
        uint32_t difat = m_firstDifat;
        for (uint32_t n = 0; n < m_difatSectorCount && fatSectors.size() < m_fatSectorCount; ++n) {
            if (!claim(difat, QStringLiteral("The sector table's list"))) return false;
            const qsizetype at = sectorOffset(difat);
            for (qsizetype i = 0; i < perDifat && fatSectors.size() < m_fatSectorCount; ++i) fatSectors.push_back(m_file.u32(at + 4 * i));
            difat = m_file.u32(at + 4 * perDifat);
        }
        if (fatSectors.size() < m_fatSectorCount) return fail(QStringLiteral("The sector table's list is cut short."));
        // Each table sector contributes sectorSize/4 next-sector entries, indexed by sector
        // number.
        m_fat.reserve(fatSectors.size() * size_t(m_sectorSize / 4));
        for (const uint32_t sector : fatSectors) {
            if (!claim(sector, QStringLiteral("The sector table"))) return false;
            const qsizetype at = sectorOffset(sector);
            for (qsizetype i = 0; i < m_sectorSize / 4; ++i) m_fat.push_back(m_file.u32(at + 4 * i));
        }
        return true;
    }

    // Follows a chain of exactly `needed` sectors through `table`, claiming each one in `used`.
    bool claimChain(const std::vector<uint32_t>& table, std::vector<char>& used, uint32_t start, uint64_t needed,
                    const QString& what, std::vector<uint32_t>* sectors = nullptr)
    {
        uint32_t sector = start;
        for (uint64_t n = 0; n < needed; ++n) {
            // Chains are followed for exactly `needed` steps. With needed = 0 the start value is
            // never looked at.
            if (sector == EndOfChain) return fail(QStringLiteral("%1 ends before its length.").arg(what));
            if (sector >= table.size() || sector >= used.size())
                return fail(QStringLiteral("%1 points outside the file (sector %2).").arg(what).arg(sector));
            if (used[sector]) return fail(QStringLiteral("%1 reuses sector %2, which another part of the file uses.").arg(what).arg(sector));
            used[sector] = 1;
            if (sectors) sectors->push_back(sector);
            sector = table[sector];
        }
        // After the last needed sector the table must mark the end. For example, a 5000-byte
        // stream in 512-byte sectors needs 10 sectors, and the 10th must link to EndOfChain.
        if (needed > 0 && sector != EndOfChain) return fail(QStringLiteral("%1 runs on past its length.").arg(what));
        return true;
    }

    bool readDirectory()
    {
        // Caps the directory chain at the sectors needed for MaxCompoundEntries entries of 128
        // bytes, and at least one sector. This bounds the loop before the entries are read.
        const qsizetype maxSectors = std::max<qsizetype>(1, MaxCompoundEntries * EntrySize / m_sectorSize);
        uint32_t sector = m_firstDirectory;
        qsizetype count = 0;
        while (sector != EndOfChain) {
            if (++count > maxSectors)
                return fail(QStringLiteral("The directory holds more than %1 entries; a template has a few.").arg(MaxCompoundEntries));
            // The sector must index m_fat before claim runs, because the chain's next link is read
            // from m_fat.
            if (sector >= m_fat.size()) return fail(QStringLiteral("The directory points outside the file."));
            if (!claim(sector, QStringLiteral("The directory"))) return false;
            const qsizetype at = sectorOffset(sector);
            // A sector holds sectorSize/128 entries: 4 for 512-byte sectors, 32 for 4096-byte
            // ones.
            for (qsizetype e = 0; e < m_sectorSize / EntrySize; ++e) m_entries.push_back(entryAt(at + e * EntrySize));
            sector = m_fat[sector];
        }
        if (m_entries.empty() || m_entries[0].type != TypeRoot) return fail(QStringLiteral("The directory has no root entry."));
        return true;
    }

    Entry entryAt(qsizetype at) const
    {
        Entry e;
        e.type = m_file.u8(at + 0x42);
        e.left = m_file.u32(at + 0x44);
        e.right = m_file.u32(at + 0x48);
        e.child = m_file.u32(at + 0x4C);
        e.start = m_file.u32(at + 0x74);
        // Files with 512-byte sectors keep the size in 32 bits; the upper half is not theirs.
        e.size = m_sectorSize == 512 ? m_file.u32(at + 0x78) : m_file.u64(at + 0x78);
        return e;
    }

    // Visits the entries reachable from the root without recursion, each at most once.
    bool walkTree()
    {
        struct Pending {
            uint32_t id;
            int depth;
        };
        // The walk starts at the root's child; the root's own siblings are not followed. Siblings
        // are pushed one level deeper too, so depth counts every step away from the root.
        std::vector<Pending> pending{{m_entries[0].child, 1}};
        std::vector<char> visited(m_entries.size(), 0);
        visited[0] = 1;
        int reached = 1;
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            if (next.id == NoEntry) continue;
            if (next.id >= m_entries.size()) return fail(QStringLiteral("A directory entry points at entry %1, which does not exist.").arg(next.id));
            // A second visit means the tree links back on itself, which would otherwise loop.
            if (visited[next.id]) return fail(QStringLiteral("Directory entry %1 is reached twice.").arg(next.id));
            visited[next.id] = 1;
            if (++reached > MaxCompoundEntries)
                return fail(QStringLiteral("The directory holds more than %1 entries; a template has a few.").arg(MaxCompoundEntries));
            if (next.depth > MaxCompoundTreeDepth)
                return fail(QStringLiteral("The directory is nested more than %1 levels deep.").arg(MaxCompoundTreeDepth));
            const Entry& e = m_entries[next.id];
            // Only streams and storages may be reachable. An empty or second root entry reached
            // through the tree fails here.
            if (e.type == TypeStream) m_streams.push_back(e);
            else if (e.type == TypeStorage) pending.push_back({e.child, next.depth + 1});
            else return fail(QStringLiteral("Directory entry %1 is neither a stream nor a storage.").arg(next.id));
            pending.push_back({e.left, next.depth + 1});
            pending.push_back({e.right, next.depth + 1});
        }
        return true;
    }

    // The mini stream (held by the root entry) and the table of its small sectors.
    bool readMiniStream()
    {
        const Entry& root = m_entries[0];
        // The root's size is the mini stream's length, stored in whole sectors of the main table.
        if (root.size > uint64_t(m_file.size())) return fail(QStringLiteral("The small-stream area is larger than the file."));
        if (!claimChain(m_fat, m_used, root.start, (root.size + m_sectorSize - 1) / m_sectorSize, QStringLiteral("The small-stream area")))
            return false;
        // One flag per 64-byte small sector. Small-stream chains that point past the mini stream's
        // length fail in claimChain.
        m_miniUsed.assign(size_t((root.size + MiniSectorSize - 1) / MiniSectorSize), 0);
        std::vector<uint32_t> miniFatSectors;
        // Checking the count against m_sectorCount first keeps claimChain from running far beyond
        // the file.
        if (m_miniFatSectorCount > uint64_t(m_sectorCount)) return fail(QStringLiteral("The small-sector table is larger than the file."));
        if (!claimChain(m_fat, m_used, m_firstMiniFat, m_miniFatSectorCount, QStringLiteral("The small-sector table"), &miniFatSectors))
            return false;
        for (const uint32_t sector : miniFatSectors) {
            const qsizetype at = sectorOffset(sector);
            for (qsizetype i = 0; i < m_sectorSize / 4; ++i) m_miniFat.push_back(m_file.u32(at + 4 * i));
        }
        return true;
    }

    bool claimStream(const Entry& stream)
    {
        if (stream.size > uint64_t(m_file.size())) return fail(QStringLiteral("A stream is larger than the file."));
        // Streams under 4096 bytes live in small sectors. For example, a 100-byte stream needs 2
        // small sectors, while a 5000-byte stream needs 10 regular 512-byte sectors.
        if (stream.size < MiniStreamCutoff)
            return claimChain(m_miniFat, m_miniUsed, stream.start, (stream.size + MiniSectorSize - 1) / MiniSectorSize,
                              QStringLiteral("A small stream"));
        return claimChain(m_fat, m_used, stream.start, (stream.size + m_sectorSize - 1) / m_sectorSize, QStringLiteral("A stream"));
    }

    Bytes m_file;
    QString m_problem;
    qsizetype m_sectorSize = 512, m_sectorCount = 0;
    uint32_t m_fatSectorCount = 0, m_firstDirectory = 0, m_firstMiniFat = 0, m_miniFatSectorCount = 0, m_firstDifat = 0,
             m_difatSectorCount = 0;
    std::vector<char> m_used, m_miniUsed;
    std::vector<uint32_t> m_fat, m_miniFat;
    std::vector<Entry> m_entries, m_streams;
};

} // namespace

CompoundFileCheck CheckCompoundFile(const QByteArray& file)
{
    // Without this eight-byte signature the default result is returned. With it, the first member
    // is true and the second holds the problem text, which is empty when no problem was found.
    static const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (!file.startsWith(signature)) return {};
    return {true, Checker(file).run()};
}
