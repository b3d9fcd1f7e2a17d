#include <QCoreApplication>
#include <QtTest/QTest>

#include <memory>

std::unique_ptr<QObject> MakePointTableTest();
std::unique_ptr<QObject> MakeNumbersTest();
std::unique_ptr<QObject> MakePointFileTest();
std::unique_ptr<QObject> MakeFileFaultsTest();
std::unique_ptr<QObject> MakeFolderTest();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (auto make : {MakePointTableTest, MakeNumbersTest, MakePointFileTest, MakeFileFaultsTest, MakeFolderTest}) {
        const std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
