// Entry point of the directory window tests: one application (offscreen) around GoogleTest; the
// simulated service started by the first test that needs it ends before the application.
#include "tests/directory/DirectoryFixture.h"

#include "ui/AppUi.h"

#include <QApplication>

std::unique_ptr<SimProcess> g_sim;

SimProcess& Sim()
{
    if (!g_sim) g_sim = std::make_unique<SimProcess>(false);
    return *g_sim;
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ActiveFormTracker tracker;  // as in the program: standard buttons take their captions on activation
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    g_sim.reset();
    return result;
}
