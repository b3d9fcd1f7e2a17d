/*
 * Runs three QtTest objects in turn under one QApplication and folds their results into a single
 * exit status.
 */
#include "app/startup.h"
#include "tests/support/testmain.h"
#include "ui/accessible.h"

#include <QApplication>
#include <QtTest/QTest>

#include <memory>

std::unique_ptr<QObject> MakeGraphViewTest();
std::unique_ptr<QObject> MakeForm1Test();
std::unique_ptr<QObject> MakePaperCopyTest();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the program does at start-up.
    vantile::InstallFonts();
    vantile::InstallAppIcon();
    vantile::InstallAccessibleFactory();
    int failures = 0;
    for (auto make : {MakeGraphViewTest, MakeForm1Test, MakePaperCopyTest}) {
        const std::unique_ptr<QObject> test = make();
        // A failing object does not stop the loop, so the later ones still run and report.
        failures += QTest::qExec(test.get(), argc, argv);
    }
    // Passed on as 0 or 1: a raw count of 256 would read as success where exit statuses keep only
    // eight bits.
    return vantile::test::Finish(failures == 0 ? 0 : 1);
}
