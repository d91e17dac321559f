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
