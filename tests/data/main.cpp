#include "tests/support/testmain.h"

#include <QCoreApplication>

#include <memory>

std::unique_ptr<QObject> MakePointTableTest();
std::unique_ptr<QObject> MakeNumbersTest();
std::unique_ptr<QObject> MakePointFileTest();
#ifndef Q_OS_WIN
std::unique_ptr<QObject> MakeFileFaultsTest();
std::unique_ptr<QObject> MakeFolderTest();
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The file fault and folder tests fork, drop privileges, set POSIX limits, preload a
    // fault library and make names of raw bytes, links and FIFOs: none of that exists on
    // Windows, which is not given them.
    return vantile::test::RunTests(argc, argv,
                                   {MakePointTableTest, MakeNumbersTest, MakePointFileTest,
#ifndef Q_OS_WIN
                                    MakeFileFaultsTest, MakeFolderTest,
#endif
                                   });
}
