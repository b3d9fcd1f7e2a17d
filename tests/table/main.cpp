// One test program for the point table window, one test class per topic.

#include "ui/accessible.h"

#include <QApplication>
#include <QtTest/QTest>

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
    int failures = 0;
    for (auto make : {MakeCellRulesTest, MakeTableLayoutTest, MakeTableFillsTest,
                      MakeTableEditingTest, MakeTableSaveTest, MakeTableLoadTest}) {
        const std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
