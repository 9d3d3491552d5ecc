// GUI tests run with a real QApplication; without a display they use the offscreen platform.
#include "OdolineApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    odoline::TOdolineApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
