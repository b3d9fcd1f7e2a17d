// What start-up sets up before the first window: the fonts, the icon, and the words of its
// message when no desktop session can be opened. On Windows it runs twice, offscreen and on
// the system's own platform, whose fonts are drawn by the system.

#include "app/platformopening.h"
#include "app/sessionmessage.h"
#include "app/startup.h"
#include "tests/support/testmain.h"
#include "ui/controls.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

using namespace vantile;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fontsAndIcon();
    void boldDigitsKeepTheirWidths_data();
    void boldDigitsKeepTheirWidths();
    void everyWindowShowsTheIcon();
    void failureMessage_data();
    void failureMessage();
    void qtLines_data();
    void qtLines();
};

void TestStartup::initTestCase()
{
    // As the program does at start-up.
    InstallFonts();
    InstallAppIcon();
}

void TestStartup::fontsAndIcon()
{
    const QString family = QString::fromUtf16(JapaneseFamily);
    QCOMPARE(QApplication::font().family(), family);
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    // Windows tries the same font under its English name and the Japanese faces it ships
    // first; IPAPGothic is the substitute everywhere.
    QVERIFY(QFont::substitutes(family).contains(QStringLiteral("IPAPGothic"), Qt::CaseInsensitive));
    const QFont font = JapaneseFont(9.75, true);
    QCOMPARE(font.pointSizeF(), 9.75);
    QVERIFY(font.bold());
    // The substitute is really installed and picked.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));

    const QIcon icon = AppIcon();
    QVERIFY(!icon.isNull());
    for (const int side : {16, 32, 128})
        QVERIFY2(icon.availableSizes().contains(QSize(side, side)), qPrintable(QString::number(side)));
    const QImage image = icon.pixmap(QSize(32, 32), 1.0).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.pixelColor(0, 0).alpha() == 0); // transparent corner
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white)); // paper
}

void TestStartup::boldDigitsKeepTheirWidths_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("text");
    // The sizes the windows use bold: the cells and boxes, the unit captions, the table's
    // brackets; the widest numbers a y cell shows whole on Linux, and each character alone.
    for (const double points : {12.0, 9.75, 18.0}) {
        const QString size = QString::number(points);
        for (const QString& text : {QStringLiteral("-1234567"), QStringLiteral("-8888888"),
                                   QStringLiteral("0000000"), QStringLiteral("-0.000001")})
            QTest::addRow("%s pt, %s", qPrintable(size), qPrintable(text)) << points << text;
        for (const QChar c : QStringLiteral("-.0123456789"))
            QTest::addRow("%s pt, %s alone", qPrintable(size), qPrintable(QString(c)))
                << points << QString(c);
    }
}

void TestStartup::boldDigitsKeepTheirWidths()
{
    QFETCH(double, points);
    QFETCH(QString, text);
    // Where the design font is missing, its substitute's bold digits are as wide as its
    // regular ones, as FreeType draws them on Linux; Windows would widen each by a pixel.
    const QFont bold = JapaneseFont(points, true);
    const QFont regular = JapaneseFont(points, false);
    QVERIFY(QFontInfo(bold).bold() || QFontInfo(bold).weight() >= QFont::DemiBold);
    QCOMPARE(QFontInfo(bold).family(), QFontInfo(regular).family());
    const qreal boldWidth = QFontMetricsF(bold).horizontalAdvance(text);
    const qreal regularWidth = QFontMetricsF(regular).horizontalAdvance(text);
    QVERIFY2(boldWidth <= regularWidth + 0.01,
             qPrintable(QStringLiteral("%1 px bold, %2 px regular in %3")
                            .arg(boldWidth).arg(regularWidth).arg(QFontInfo(bold).family())));
}

void TestStartup::everyWindowShowsTheIcon()
{
    // No window sets an icon of its own: each shows the application's, the program icon.
    QWidget window;
    const QImage shown = window.windowIcon().pixmap(QSize(32, 32), 1.0).toImage();
    const QImage program = AppIcon().pixmap(QSize(32, 32), 1.0).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
             program.convertToFormat(QImage::Format_ARGB32));
}

void TestStartup::failureMessage_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<bool>("fromSourceTree");
    QTest::addColumn<QString>("japanese"); // the attempt, as named in each half
    QTest::addColumn<QString>("english");

    QTest::newRow("no display named") << QString() << QString() << QString() << true
        << "  DISPLAY も WAYLAND_DISPLAY もありません：なし"
        << "  neither DISPLAY nor WAYLAND_DISPLAY is set: none";
    QTest::newRow("an X display") << "xcb" << ":3" << QString() << false
        << "  X11 の画面 \":3\"：なし" << "  X11 display \":3\": none";
    QTest::newRow("Wayland, forced") << "wayland-egl" << "wayland-1" << "QT_QPA_PLATFORM=wayland-egl"
        << true << "  Wayland の \"wayland-1\"（QT_QPA_PLATFORM=wayland-egl）：なし"
        << "  Wayland display \"wayland-1\" (QT_QPA_PLATFORM=wayland-egl): none";
    QTest::newRow("another platform, by argument") << "bogus" << QString() << "-platform bogus"
        << false << "  Qt のプラットフォーム \"bogus\"（-platform bogus）：なし"
        << "  Qt platform \"bogus\" (-platform bogus): none";
    QTest::newRow("a list of platforms") << "wayland;xcb" << QString() << "QT_QPA_PLATFORM=wayland;xcb"
        << false << "  Qt のプラットフォーム \"wayland;xcb\"（QT_QPA_PLATFORM=wayland;xcb）：なし"
        << "  Qt platform \"wayland;xcb\" (QT_QPA_PLATFORM=wayland;xcb): none";
}

void TestStartup::failureMessage()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, forced);
    QFETCH(bool, fromSourceTree);
    QFETCH(QString, japanese);
    QFETCH(QString, english);

    const SessionAttempt attempt{platform.toStdString(), display.toStdString(), "なし", "none"};
    const std::vector<std::string> said{"could not connect to display :3"};
    for (const bool qt : {false, true}) {
        const std::string text = SessionFailureMessage(
            {attempt}, forced.toStdString(), qt ? said : std::vector<std::string>{},
            fromSourceTree);
        const QStringList lines = QString::fromStdString(text).split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("vantile: デスクトップのセッションを開けませんでした。"));
        QCOMPARE(lines.value(1), japanese);
        const qsizetype half = lines.indexOf(QStringLiteral("vantile: no desktop session could be opened."));
        QCOMPARE(half, 3);
        QCOMPARE(lines.value(4), english);
        // Developers are told what to install for the advice to work: xvfb-run needs xauth.
        QCOMPARE(Has(text, "xvfb と xauth を入れてから") && Has(text, "install xvfb and xauth")
                     && Has(text, "xvfb-run -a make run"),
                 fromSourceTree);
        QCOMPARE(Has(text, "vantile: Qt said:\n  could not connect to display :3\n"), qt);
        QVERIFY(text.back() == '\n');
    }
}

void TestStartup::qtLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("Qt's closing words")
        << "This application failed to start because no Qt platform plugin could be "
           "initialized. Reinstalling the application may fix this problem.\n\n"
           "Available platform plugins are: xcb, offscreen.\n"
        << QStringList{"Available platform plugins are: xcb, offscreen."};
    QTest::newRow("one line") << "Could not find DRM device!"
                              << QStringList{"Could not find DRM device!"};
    QTest::newRow("blank and trailing blanks") << "a \r\n\n\t\nb\t"
                                               << QStringList{"a", "b"};
    QTest::newRow("nothing") << QString() << QStringList{};
}

void TestStartup::qtLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QStringList got;
    for (const std::string& line : QtLines(text.toStdString()))
        got << QString::fromStdString(line);
    QCOMPARE(got, lines);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestStartup test;
    return vantile::test::Finish(QTest::qExec(&test, argc, argv));
}
#include "tst_startup.moc"
