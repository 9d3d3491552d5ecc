// GUI tests run with a real QApplication; without a display they use the offscreen platform.
#include "OdolineApplication.h"

#include <gtest/gtest.h>

#include <QtGlobal>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // Offscreen, Qt for Windows draws text with FreeType from a font folder of its own
    // choosing (lib/fonts beside Qt): the system's fonts are the ones the windows use.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && !qEnvironmentVariableIsEmpty("WINDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("WINDIR") + "\\Fonts");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    odoline::TOdolineApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
