// Ctrl+C on the main window: the paper as a picture on the clipboard, the per-tick boxes'
// own copy of their text, and the places where the key copies nothing.

#include "tests/support/widgettest.h"
#include "data/pointtable.h"
#include "graph/form1.h"
#include "graph/papercopy.h"
#include "ui/label.h"
#include "ui/optionbutton.h"
#include "ui/paper.h"
#include "ui/textbox.h"
#include "ui/twips.h"
#include "units/form3.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>

#include <memory>

using namespace vantile;
using vantile::test::Activate;
using vantile::test::SendPointer;

namespace {

const QString Sentinel = QStringLiteral("前からあった文字");

QPoint PaperPixels(double left, double top)
{
    return QPoint(TwipsToPixels(left) + Paper::FramePixels, TwipsToPixels(top) + Paper::FramePixels);
}

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

void PressCopy(QWindow* window)
{
    // Through the window, as the platform delivers it: the shortcut map sees it first,
    // then the focus widget.
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
}

// Counts the repaints asked of one top-level window, however Qt asks for them.
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget* window) : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RepaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int Count() const { return m_count; }
    void Reset() { m_count = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool ours = watched == m_window || watched == m_window->windowHandle();
        if (ours && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::UpdateLater))
            ++m_count;
        return false;
    }

private:
    QWidget* m_window;
    int m_count = 0;
};

// Whatever repaint an earlier step asked for has been delivered (an update is delivered
// within a few milliseconds on the offscreen platform).
void Settle()
{
    QTest::qWait(60);
}

// The first pixel where two images differ, as text, or empty where they are the same.
QString FirstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != e.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(e.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

} // namespace

class TestPaperCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copiesWhatThePaperShows_data();
    void copiesWhatThePaperShows();
    void perTickBoxCopiesItsText_data();
    void perTickBoxCopiesItsText();
    void notWhereTheMainWindowIsInactive_data();
    void notWhereTheMainWindowIsInactive();
    void nothingToCopyChangesNothing();
    void copierTakesThePicture();

private:
    Form1& Form() { return *m_form; }
    Paper* Paper1() { return m_form->Picture1(); }
    /// Axes, grid, three points plotted with their names shown.
    void DrawPaper();
    /// The drawing with every label shown on it laid over it, bottom to top, each as it
    /// paints itself: what the paper should show, put together piece by piece.
    QImage Composed();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
    std::unique_ptr<PointTable> m_table;
    std::unique_ptr<Form1> m_form;
};

void TestPaperCopy::init()
{
    // Nothing may be written anywhere: every test runs in an empty folder of its own.
    m_oldCurrent = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_table = std::make_unique<PointTable>();
    m_form = std::make_unique<Form1>(*m_table);
    QVERIFY(Activate(m_form.get()));
    Clipboard()->setText(Sentinel);
    QCOMPARE(Clipboard()->text(), Sentinel);
}

void TestPaperCopy::cleanup()
{
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_table.reset();
    // Copying saves nothing.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
    Clipboard()->clear();
}

void TestPaperCopy::DrawPaper()
{
    QVERIFY(m_table->SetRow(0, {QStringLiteral("A"), 1.5, 2.f}));
    QVERIFY(m_table->SetRow(1, {QStringLiteral("B"), -2.0, 0.5f}));
    QVERIFY(m_table->SetRow(2, {QStringLiteral("点C"), 0.5, -1.f}));
    QVERIFY(m_table->SetLastRow(2));
    QTest::mouseClick(Form().Command1(), Qt::LeftButton);
    QTest::mouseClick(Form().Command2(), Qt::LeftButton);
    QTest::mouseClick(Form().Command5(), Qt::LeftButton);
    QTest::mouseClick(Form().Option1(), Qt::LeftButton);
    for (int k = 0; k <= 3; ++k)
        QVERIFY(Form().PointLabel(k)->isVisible());
}

QImage TestPaperCopy::Composed()
{
    // The image keeps the paper's pixel ratio, so the painter places the labels in logical
    // pixels and draws their grabs, made at the same ratio, pixel for pixel.
    QImage picture = Paper1()->Image().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    for (QObject* child : Paper1()->DrawingArea()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isHidden())
            continue;
        painter.drawImage(QPointF(widget->pos()), widget->grab().toImage());
    }
    painter.end();
    return picture;
}

void TestPaperCopy::copiesWhatThePaperShows_data()
{
    QTest::addColumn<QString>("focus"); // the control that has the focus at the key
    QTest::addColumn<bool>("popup");
    QTest::newRow("paper, popup shown") << QStringLiteral("Picture1") << true;
    QTest::newRow("plot button, popup shown") << QStringLiteral("Command5") << true;
    QTest::newRow("show option, popup shown") << QStringLiteral("Option1") << true;
    QTest::newRow("axes button, no popup") << QStringLiteral("Command1") << false;
}

void TestPaperCopy::copiesWhatThePaperShows()
{
    QFETCH(QString, focus);
    QFETCH(bool, popup);
    DrawPaper();
    Label* popupLabel = Form().Popuplabel();
    if (popup) {
        SendPointer(Paper1(), QEvent::MouseMove, PaperPixels(4000, 1000));
        Label* a = Form().PointLabel(1);
        SendPointer(Paper1(), QEvent::MouseMove, a->mapTo(Paper1(), a->rect().center()));
        QCOMPARE(popupLabel->Caption(), QStringLiteral("（ 1.5 , 2 ）"));
    }
    QCOMPARE(popupLabel->isVisible(), popup);
    QWidget* target = Form().centralWidget()->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    RepaintCounter repaints(&Form());
    Settle();
    repaints.Reset();
    const QImage drawingBefore = Paper1()->Image();
    PressCopy(Form().windowHandle());
    Settle();
    // Nothing else changes: the focus, the popup, the drawing, and the screen is not repainted.
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(popupLabel->isVisible(), popup);
    QVERIFY(Paper1()->Image() == drawingBefore);
    QCOMPARE(repaints.Count(), 0);

    QVERIFY(Clipboard()->mimeData() && Clipboard()->mimeData()->hasImage());
    const QImage copied = Clipboard()->image();
    QVERIFY(!copied.isNull());
    // At device pixels: the drawing area's size times the ratio, as the backing image is.
    const qreal dpr = Paper1()->devicePixelRatioF();
    QCOMPARE(copied.size(), Paper1()->DrawingArea()->size() * dpr);
    QCOMPARE(copied.size(), Paper1()->Image().size());

    // Exactly the paper inside its frame, as the paper paints itself there.
    const QRect inner = Paper1()->rect().adjusted(Paper::FramePixels, Paper::FramePixels,
                                                  -Paper::FramePixels, -Paper::FramePixels);
    const QImage grabbed = Paper1()->grab(inner).toImage();
    QString difference = FirstDifference(copied, grabbed);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("against a grab: ") + difference));
    // And as it is made of: the drawing with the labels shown on it.
    difference = FirstDifference(copied, Composed());
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("against the parts: ") + difference));

    // The popup's green is in the picture where, and only where, the popup is shown.
    const QImage rgb = copied.convertToFormat(QImage::Format_RGB32);
    const QRect popupPixels(popupLabel->pos() * dpr, popupLabel->size() * dpr);
    int green = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixelColor(x, y) == QColor(192, 255, 192)) {
                ++green;
                QVERIFY(popup && popupPixels.contains(x, y));
            }
        }
    }
    QCOMPARE(green > popupPixels.width() * popupPixels.height() / 4, popup);
    // A name's caption hides the grid under it.
    Label* nameA = Form().PointLabel(1);
    const QRect namePixels(nameA->pos() * dpr, nameA->size() * dpr);
    QVERIFY(rgb.copy(namePixels) != Paper1()->Image().convertToFormat(QImage::Format_RGB32).copy(namePixels));

    // The counter sees a repaint when there is one.
    Paper1()->DrawingArea()->update();
    QTRY_VERIFY(repaints.Count() > 0);
}

void TestPaperCopy::perTickBoxCopiesItsText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("copied"); // what the clipboard holds afterwards
    QTest::newRow("よこ, part selected") << QStringLiteral("Text1") << QStringLiteral("12.5cm") << 0
                                        << 4 << QStringLiteral("12.5");
    QTest::newRow("たて, all selected") << QStringLiteral("Text2") << QStringLiteral("1.0") << 0 << 3
                                       << QStringLiteral("1.0");
    QTest::newRow("Japanese digits selected") << QStringLiteral("Text2") << QStringLiteral("−０。５")
                                              << 1 << 3 << QStringLiteral("０。５");
    // Nothing to copy in the box: the key is still the box's, and the paper is not copied.
    QTest::newRow("よこ, nothing selected") << QStringLiteral("Text1") << QStringLiteral("2") << 1
                                           << 0 << Sentinel;
}

void TestPaperCopy::perTickBoxCopiesItsText()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, copied);
    DrawPaper();
    auto* target = Form().centralWidget()->findChild<TextBox*>(box);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    target->setText(text);
    if (length > 0)
        target->setSelection(start, length);
    else
        target->setCursorPosition(start);

    PressCopy(Form().windowHandle());
    QCOMPARE(Clipboard()->text(), copied);
    QVERIFY(!Clipboard()->mimeData()->hasImage());
    QVERIFY(Clipboard()->image().isNull());
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(target->text(), text);
    QCOMPARE(target->selectedText(), copied == Sentinel ? QString() : copied);
}

void TestPaperCopy::notWhereTheMainWindowIsInactive_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("unit names dialog active") << QStringLiteral("dialog");
    QTest::newRow("menu open") << QStringLiteral("menu");
}

void TestPaperCopy::notWhereTheMainWindowIsInactive()
{
    QFETCH(QString, where);
    DrawPaper();
    if (where == QLatin1String("dialog")) {
        Form().Menu1()->trigger();
        auto* dialog = qobject_cast<Form3*>(Form().UnitNamesDialog());
        QVERIFY(dialog);
        QVERIFY(Activate(dialog));
        dialog->Command1()->setFocus(); // OK: no text box
        QTRY_COMPARE(QApplication::focusWidget(), dialog->Command1());
        PressCopy(dialog->windowHandle());
        QVERIFY(dialog->isVisible());
    } else {
        QMenu* menu = Form().Nemu();
        menu->popup(Form().mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_C, Qt::ControlModifier);
        menu->close();
    }
    QCOMPARE(Clipboard()->text(), Sentinel);
    QVERIFY(!Clipboard()->mimeData()->hasImage());
    // Back in the main window the key copies again.
    QVERIFY(Activate(m_form.get()));
    Form().Command5()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Form().Command5());
    PressCopy(Form().windowHandle());
    QVERIFY(Clipboard()->mimeData()->hasImage());
}

void TestPaperCopy::nothingToCopyChangesNothing()
{
    // A paper no bigger than its frame shows nothing: the clipboard keeps what it held.
    Paper paper;
    paper.resize(2 * Paper::FramePixels, 2 * Paper::FramePixels);
    QVERIFY(paper.Picture().isNull());
    QVERIFY(!CopyPaperPicture(paper));
    QCOMPARE(Clipboard()->text(), Sentinel);
    QVERIFY(!Clipboard()->mimeData()->hasImage());
    // The main window's paper does show something.
    QVERIFY(CopyPaperPicture(*Paper1()));
    QVERIFY(Clipboard()->mimeData()->hasImage());
}

// Where the platform puts the picture itself (the browser's page), the key hands it the
// picture that the clipboard would get, and leaves the clipboard alone.
void TestPaperCopy::copierTakesThePicture()
{
    QList<QImage> copied;
    SetPictureCopier([&](const QImage& picture) { copied.append(picture); });
    Form().Command1()->click(); // the axes, so that there is something to see
    Form().Command5()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Form().Command5());
    PressCopy(Form().windowHandle());
    SetPictureCopier({});
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied.first(), Paper1()->Picture().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(copied.first().format(), QImage::Format_RGB32);
    QCOMPARE(Clipboard()->text(), Sentinel);
    QVERIFY(!Clipboard()->mimeData()->hasImage());
    // Without it the clipboard takes the picture again.
    PressCopy(Form().windowHandle());
    QCOMPARE(copied.size(), 1);
    QVERIFY(Clipboard()->mimeData()->hasImage());
}

std::unique_ptr<QObject> MakePaperCopyTest()
{
    return std::make_unique<TestPaperCopy>();
}

#include "tst_papercopy.moc"
