#pragma once

// One of the program's three windows, with what it needs around it, for tests that walk
// every window alike.

#include "data/pointtable.h"
#include "graph/form1.h"
#include "table/form2.h"
#include "ui/compositionguard.h"
#include "ui/label.h"
#include "units/form3.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <memory>

namespace vantile::test {

/// "main", "table" or "units".
struct WindowFixture {
    explicit WindowFixture(const QString& which)
    {
        if (which == QLatin1String("main")) {
            window.reset(new Form1(table, &guard));
        } else if (which == QLatin1String("table")) {
            window.reset(new Form2(table, &guard));
        } else if (which == QLatin1String("units")) {
            // The dialog writes two captions of the main window; stand-ins will do.
            captions.reset(new QWidget);
            window.reset(new Form3(new Label(captions.get()), new Label(captions.get())));
        }
    }

    // As the program installs it at start-up, before the first window.
    CompositionGuard guard{*QCoreApplication::instance()};
    PointTable table;
    std::unique_ptr<QWidget> captions;
    std::unique_ptr<QWidget> window;
};

} // namespace vantile::test
