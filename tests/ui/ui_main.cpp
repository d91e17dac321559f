// Entry point of the window helper tests: the program's own application object (offscreen), so
// that exceptions escaping event handlers reach its display, around GoogleTest.
#include "ui/AppUi.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
