// The demo panels' memories: every value the demo data means to write is one the panel's form
// takes, on every panel of every type and version in the directory, and the same on every run.

#include "sim/SimData.h"
#include "sim/SimDemoMemory.h"

#include <gtest/gtest.h>

using namespace sim;

namespace {

const SimData& demoData()
{
    static const SimData data = [] {
        SimData loaded;
        QString error;
        EXPECT_TRUE(loadData(QStringLiteral(":/sim/demo"), loaded, &error)) << error.toStdString();
        return loaded;
    }();
    return data;
}

}  // namespace

TEST(SimDemoMemory, EveryPanelTakesEveryValueItsInstallationWrites)
{
    int checked = 0;
    for (const SimPanel& panel : demoData().panels) {
        if (panel.damaged) continue;
        const DemoMemory demo = demoPanelMemory(panel);
        ++checked;
        ASSERT_EQ(demo.memory.size(), kMemorySize);
        EXPECT_EQ(demoPanelMemory(panel).memory, demo.memory) << panel.cpid.toStdString();  // seeded, not random
        EXPECT_TRUE(demo.refused.isEmpty()) << panel.cpid.toStdString() << " type " << panel.type << " "
                                            << panel.version.toStdString() << ": "
                                            << demo.refused.join(u"; ").toStdString();
    }
    EXPECT_GT(checked, 300);
}

// A panel file's set line writes a field where the panel's version keeps it, and a value the
// form refuses, or a field it does not have, names its line.
TEST(SimDemoMemory, PanelFileSetsFieldsThroughTheVersionsLayout)
{
    const struct {
        const char* version;
        int zoneOne;
    } versions[] = {{"S5.02.06", 1520}, {"S3.04.07", 1536}};
    for (const auto& v : versions) {
        SimPanel panel;
        panel.cpid = QStringLiteral("12345678");
        panel.version = QLatin1String(v.version);
        buildPanelState(panel);
        QString error;
        ASSERT_TRUE(applyPanelFile("set ZoLCD[1]=GATE\nset ZoLCD[2]=SHED\n", panel, &error)) << error.toStdString();
        EXPECT_EQ(panel.memory.mid(v.zoneOne, 32), QByteArray("GATE            SHED            ")) << v.version;
    }
    SimPanel panel;
    panel.cpid = QStringLiteral("12345678");
    panel.version = QStringLiteral("S5.02.06");
    buildPanelState(panel);
    const QByteArray before = panel.memory;
    for (const char* bad : {"# c\nset ZoType[1]=Banana", "# c\nset NoSuchRow=1", "# c\nset ZoLCD[1]", "# c\nset UserCode[2]=12"}) {
        QString error;
        EXPECT_FALSE(applyPanelFile(bad, panel, &error)) << bad;
        EXPECT_TRUE(error.contains(QStringLiteral("txt:2:"))) << error.toStdString();
    }
    EXPECT_EQ(panel.memory, before);
}
