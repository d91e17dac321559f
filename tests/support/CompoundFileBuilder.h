#pragma once
// Builds compound files byte by byte, so that tests can make the structures a careful writer
// never produces: sibling chains, entries sharing a stream, loops in the sector table.
// Layout: the header, the sector-table sectors, the directory sectors, then the data sectors,
// each part in consecutive sectors. No mini stream: streams below 4096 bytes must have size 0.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <map>
#include <vector>

struct CompoundEntry {
    QString name;
    uint8_t type = 2;  // 1 storage, 2 stream, 5 root
    uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
    uint32_t start = 0xFFFFFFFE;  // a data sector number (0 = the first data sector)
    uint64_t size = 0;
};

struct CompoundLayout {
    int sectorShift = 9;
    std::vector<CompoundEntry> entries;  // entry 0 is the root
    int dataSectors = 0;                 // chained in one run from data sector 0
    // Replaced sector-table entries, by data sector number (next sector, also as a data number).
    std::map<int, uint32_t> nextOfData;
};

inline QByteArray BuildCompoundFile(const CompoundLayout& layout)
{
    const int sectorSize = 1 << layout.sectorShift, perSector = sectorSize / 4;
    const int dirSectors = std::max<int>(1, int((layout.entries.size() * 128 + sectorSize - 1) / sectorSize));
    int fatSectors = 1;
    while (fatSectors * perSector < fatSectors + dirSectors + layout.dataSectors) ++fatSectors;
    if (fatSectors > 109) return {};  // the header's list is all this builder writes
    const int firstDir = fatSectors, firstData = fatSectors + dirSectors;
    const int total = firstData + layout.dataSectors;

    const auto put32 = [](QByteArray& to, qsizetype at, uint32_t v) { qToLittleEndian(v, to.data() + at); };
    QByteArray file(qsizetype(total + 1) * sectorSize, '\0');
    file.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    qToLittleEndian<uint16_t>(0x3E, file.data() + 0x18);
    qToLittleEndian<uint16_t>(layout.sectorShift == 9 ? 3 : 4, file.data() + 0x1A);
    qToLittleEndian<uint16_t>(0xFFFE, file.data() + 0x1C);
    qToLittleEndian<uint16_t>(uint16_t(layout.sectorShift), file.data() + 0x1E);
    qToLittleEndian<uint16_t>(6, file.data() + 0x20);
    put32(file, 0x2C, uint32_t(fatSectors));
    put32(file, 0x30, uint32_t(firstDir));
    put32(file, 0x38, 4096);
    put32(file, 0x3C, 0xFFFFFFFE);
    put32(file, 0x44, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i) put32(file, 0x4C + 4 * i, i < fatSectors ? uint32_t(i) : 0xFFFFFFFF);

    const auto sectorAt = [&](int sector) { return qsizetype(sector + 1) * sectorSize; };
    std::vector<uint32_t> fat(size_t(fatSectors * perSector), 0xFFFFFFFF);
    for (int i = 0; i < fatSectors; ++i) fat[size_t(i)] = 0xFFFFFFFD;
    for (int i = 0; i < dirSectors; ++i) fat[size_t(firstDir + i)] = i + 1 < dirSectors ? uint32_t(firstDir + i + 1) : 0xFFFFFFFE;
    for (int i = 0; i < layout.dataSectors; ++i) {
        const auto replaced = layout.nextOfData.find(i);
        const uint32_t next = replaced != layout.nextOfData.end() ? replaced->second
                              : i + 1 < layout.dataSectors     ? uint32_t(i + 1)
                                                               : 0xFFFFFFFE;
        fat[size_t(firstData + i)] = next >= 0xFFFFFFFA ? next : next + uint32_t(firstData);
    }
    for (size_t i = 0; i < fat.size(); ++i) put32(file, sectorAt(int(i) / perSector) + qsizetype(i % size_t(perSector)) * 4, fat[i]);

    for (size_t e = 0; e < layout.entries.size(); ++e) {
        const CompoundEntry& entry = layout.entries[e];
        const qsizetype at = sectorAt(firstDir) + qsizetype(e) * 128;
        const QString name = entry.name.left(31);
        for (qsizetype k = 0; k < name.size(); ++k) qToLittleEndian<uint16_t>(name[k].unicode(), file.data() + at + 2 * k);
        qToLittleEndian<uint16_t>(uint16_t((name.size() + 1) * 2), file.data() + at + 0x40);
        file[at + 0x42] = char(entry.type);
        file[at + 0x43] = 1;  // black
        put32(file, at + 0x44, entry.left);
        put32(file, at + 0x48, entry.right);
        put32(file, at + 0x4C, entry.child);
        put32(file, at + 0x74, entry.start < 0xFFFFFFFA ? entry.start + uint32_t(firstData) : entry.start);
        qToLittleEndian<uint64_t>(entry.size, file.data() + at + 0x78);
    }
    for (int i = 0; i < layout.dataSectors; ++i) file.replace(sectorAt(firstData + i), sectorSize, QByteArray(sectorSize, char('a' + i % 26)));
    return file;
}

// A root whose children are `count` empty streams chained as right siblings: entry k's right
// sibling is entry k + 1.
inline CompoundLayout SiblingChainLayout(int count, int sectorShift = 9)
{
    CompoundLayout layout;
    layout.sectorShift = sectorShift;
    layout.entries.push_back({QStringLiteral("Root Entry"), 5, 0xFFFFFFFF, 0xFFFFFFFF, count > 0 ? 1u : 0xFFFFFFFF});
    for (int k = 1; k <= count; ++k)
        layout.entries.push_back({QStringLiteral("S%1").arg(k), 2, 0xFFFFFFFF, k < count ? uint32_t(k + 1) : 0xFFFFFFFF});
    return layout;
}
