// One test program for the point table window, one test class per topic.

#include "tests/support/testmain.h"
#include "ui/accessible.h"

#include <QApplication>

#include <memory>

std::unique_ptr<QObject> MakeCellRulesTest();
std::unique_ptr<QObject> MakeTableLayoutTest();
std::unique_ptr<QObject> MakeTableFillsTest();
std::unique_ptr<QObject> MakeTableEditingTest();
std::unique_ptr<QObject> MakeTableSaveTest();
std::unique_ptr<QObject> MakeTableLoadTest();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the program does at start-up, before the first window.
    vantile::InstallAccessibleFactory();
    return vantile::test::RunTests(argc, argv,
                                   {MakeCellRulesTest, MakeTableLayoutTest, MakeTableFillsTest,
                                    MakeTableEditingTest, MakeTableSaveTest, MakeTableLoadTest});
}
