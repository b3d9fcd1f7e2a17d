#include "tests/support/testmain.h"

#include <QCoreApplication>

#include <memory>

std::unique_ptr<QObject> MakePointTableTest();
std::unique_ptr<QObject> MakeNumbersTest();
std::unique_ptr<QObject> MakePointFileTest();
#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
std::unique_ptr<QObject> MakeFileFaultsTest();
std::unique_ptr<QObject> MakeFolderTest();
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The file fault and folder tests fork, drop privileges, set POSIX limits, preload a
    // fault library and make names of raw bytes, links and FIFOs: none of that exists on
    // Windows or in the browser, which are not given them.
    return vantile::test::RunTests(argc, argv,
                                   {MakePointTableTest, MakeNumbersTest, MakePointFileTest,
#if !defined(Q_OS_WIN) && !defined(Q_OS_WASM)
                                    MakeFileFaultsTest, MakeFolderTest,
#endif
                                   });
}
