// One test program for the layer over Qt Widgets, one test class per piece of it.

#include "app/startup.h"
#include "tests/support/testmain.h"
#include "ui/accessible.h"
#include "ui/twips.h"

#include <QApplication>

#include <cstdio>
#include <memory>

std::unique_ptr<QObject> MakeTwipsTest();
std::unique_ptr<QObject> MakePaperTest();
std::unique_ptr<QObject> MakeLabelTest();
std::unique_ptr<QObject> MakeFocusTrackerTest();
std::unique_ptr<QObject> MakeTextBoxTest();
std::unique_ptr<QObject> MakeFileListBoxTest();
std::unique_ptr<QObject> MakeMsgBoxTest();
std::unique_ptr<QObject> MakeControlsTest();
std::unique_ptr<QObject> MakeStaticLineTest();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the program does at start-up.
    vantile::InstallFonts();
    vantile::InstallAccessibleFactory();
    // Every expectation assumes 96 logical DPI, which offscreen reports at any scale.
    if (vantile::TwipsPerPixel() != 15.0) {
        std::fprintf(stderr, "test_ui: %g twips per pixel, not 15: not the 96 DPI every test assumes\n",
                     vantile::TwipsPerPixel());
        return 1;
    }
    return vantile::test::RunTests(argc, argv,
                                   {MakeTwipsTest, MakePaperTest, MakeLabelTest,
                                    MakeFocusTrackerTest, MakeTextBoxTest, MakeFileListBoxTest,
                                    MakeMsgBoxTest, MakeControlsTest, MakeStaticLineTest});
}
