#include "core/DeviceSignature.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Names with every module record blank (0xFF) but those given: slot and its 15 bytes.
QByteArray namesWith(const std::vector<std::pair<int, QByteArray>>& records)
{
    QByteArray names(1024, char(0xFF));
    for (const auto& [slot, bytes] : records) names.replace(512 + 15 * slot, 15, bytes);
    return names;
}

QByteArray record(std::initializer_list<int> bytes)
{
    QByteArray r;
    for (int b : bytes) r.append(char(b));
    return r;
}

} // namespace

TEST(ModuleVersions, RowsOfReportedModules)
{
    // The panel: "WP" 5.2.6, language 3 with 01 02, defaults "G"..., hardware 0x1A and 0x23 (B3).
    const QByteArray panel = record({'W', 'P', 0x5, 0x02, 0x06, 3, 0x01, 0x02, 0x10, 0xFF, 0xFF, 0xAB, 0xCD, 0x1A, 0x23});
    // The communication module: engine 2 in byte 12, engine version 7.11; language letters "EN".
    const QByteArray cm = record({'C', 'M', 0x1, 0x00, 0x01, 'E', 'N', 0xFF, 160, 0x01, 0x02, 0x00, 2 << 3, 7, 11});
    const ModuleVersionTable table = ModuleVersions(namesWith({{0, panel}, {21, cm}, {4, QByteArray(15, 0)}}), 10);

    EXPECT_EQ(table.titles, (QStringList{"Name", "Abbreviation", "Version", "Language", "Defaults", "SWHW", "Features",
                                         "HVHF", "HVHV"}));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].cells, (QStringList{"CP", "WP", " 5.02.06", "003|0102", "10 ", "AB", "CD", "1A", "B3"}));
    EXPECT_EQ(table.rows[0].versionLabel, "WP  5.02");
    EXPECT_EQ(table.gridHint, "|CP HVHW Hex: 1A23");
    EXPECT_EQ(table.rows[1].cells, (QStringList{"HA", "N/A", "", "", "", "", "", "", ""}));
    EXPECT_EQ(table.rows[2].cells, (QStringList{"CM", "CM", " 1.00.01", "EN", "007|0102", "00", "10", "070B", ""}));
    EXPECT_EQ(table.rows[2].hint, "GSM Engine: MC55i version 7.11");

    // Other panel types show the panel's hardware text whole; a short Names has no modules.
    EXPECT_EQ(ModuleVersions(namesWith({{0, panel}}), 6).rows[0].cells[7], "1A23");
    EXPECT_TRUE(ModuleVersions(QByteArray(991, char(0xFF)), 10).rows.empty());
}

// The monitor's version labels: prefix, version word with a point, "H" and the hardware byte.
// Three-module signatures give the communicator and HA versions in the identity bytes; the
// newer panels' communicator comes from its record in the hardware version image.
TEST(ModuleVersions, VersionLabelTexts)
{
    QByteArray info(22, 0);
    info[3] = 0x05, info[4] = 0x01, info[7] = 0x02;              // communicator 01.05, hardware 02
    info[5] = 0x34, info[6] = 0x12, info[8] = char(0xAB);        // HA 12.34, hardware AB
    const QByteArray names = namesWith({{4, record({'H', 'A'})}, {13, record({'E', 'C'})}});
    EXPECT_EQ(HAModuleVersionText(info, names), "HA 12.34HAB");
    EXPECT_EQ(CommunicatorVersionText(info, names), "EC 01.05H02");
    EXPECT_EQ(ModuleVersionText(QByteArray("\xFFX", 2), 0x0A0B, 0), "X 0A.0BH00") << "unprintable prefix bytes left out";

    info[5] = info[6] = char(0xFF);
    EXPECT_EQ(HAModuleVersionText(info, names), "") << "blank memory reports no module";
    info[5] = info[6] = 0;
    EXPECT_EQ(HAModuleVersionText(info, names), "");
    EXPECT_EQ(HAModuleVersionText(QByteArray(4, 1), names), "") << "short identity bytes";

    QByteArray image(480, char(0xFF));
    EXPECT_EQ(CommunicatorVersionText(image), "");
    image.replace(15 * 13, 15, record({'E', 'C', 0x02, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0}));
    EXPECT_EQ(CommunicatorVersionText(image), "EC 02.10H07");
    image.replace(15 * ModuleSlot(242), 15, record({'C', 'M', 0x03, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0x09, 0, 0, 0}));
    EXPECT_EQ(CommunicatorVersionText(image), "CM 03.01H09") << "the cellular module's own record first";
}

