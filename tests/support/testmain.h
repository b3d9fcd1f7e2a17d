#pragma once

// One test program per folder runs several test classes. Test functions named on the
// command line go to the classes that have them, so one of them runs alone as usual:
// `test_ui paperPixels` or `test_ui paperPixels:"dot 3 px"`.

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <vector>

#ifdef Q_OS_WASM
#include <emscripten.h>
#endif

namespace vantile::test {

/// The end of a test program's main with its status. In the browser the runtime stays
/// alive after main returns (the page's callbacks hold it), so the page would never learn
/// the status: there the program ends here.
inline int Finish(int status)
{
#ifdef Q_OS_WASM
    emscripten_force_exit(status);
#endif
    return status;
}

using MakeTest = std::function<std::unique_ptr<QObject>()>;

inline bool HasTestFunction(const QObject& test, const QByteArray& argument)
{
    const qsizetype colon = argument.indexOf(':'); // function:row
    const QByteArray name = colon < 0 ? argument : argument.left(colon);
    const QMetaObject* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == name)
            return true;
    }
    return false;
}

/// Runs each test in turn with the arguments; returns the exit status of a test program.
inline int RunTests(int argc, char** argv, const std::vector<MakeTest>& makers)
{
    std::vector<std::unique_ptr<QObject>> tests;
    for (const MakeTest& make : makers)
        tests.push_back(make());
    // The arguments that name a function of one of the tests; options and their values
    // name none.
    const auto namesFunction = [&](const QByteArray& argument) {
        if (argument.startsWith('-'))
            return false;
        for (const auto& test : tests) {
            if (HasTestFunction(*test, argument))
                return true;
        }
        return false;
    };
    int failures = 0;
    for (const auto& test : tests) {
        QList<char*> arguments{argv[0]};
        bool named = false;
        bool chosen = false;
        for (int i = 1; i < argc; ++i) {
            if (!namesFunction(argv[i])) {
                arguments.append(argv[i]);
            } else if (HasTestFunction(*test, argv[i])) {
                arguments.append(argv[i]);
                chosen = true;
            } else {
                named = true;
            }
        }
        if (named && !chosen)
            continue;
        failures += QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    return Finish(failures == 0 ? 0 : 1);
}

} // namespace vantile::test
