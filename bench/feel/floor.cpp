// The floor of bench/feel: the program's three windows in plain Qt, with the same widgets in
// the same places, sizes, fonts and colours, making for each input the driver sends the same
// visible change the program makes: the same lines and dots on a retained image, the same
// labels, cell texts, file and boxes. It uses the program's pure view mapping, so that both
// draw the same pixels, and the program's font and place helpers, so that both start alike;
// every widget, every paint and every file access is plain Qt (or the system's own calls).

#include "app/startup.h"
#include "graph/graphview.h"
#include "ui/controls.h"
#include "ui/twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>

#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#endif

using namespace vantile;

namespace {

// An unset x means no value has been entered: Fill and Popup show it as blank text, while Plot and
// Save count it as 0. y has no such state and starts at 0.
struct Row {
    QString name;
    std::optional<double> x;
    float y = 0.0f;
};

// lastRow is the index of the last row in use, not a count, so loops run from 0 up to and
// including it. Loading a file with no readable record sets it to -1, and those loops then do
// nothing.
struct Table {
    std::array<Row, 101> rows;
    int lastRow = 0;
};

// Code page 932 through the system's own converter.
QByteArray ToCp932(const QString& text)
{
#ifdef _WIN32
    // The first call, given no buffer, returns only the byte count; the second fills an array of
    // exactly that size. Because the text length is passed explicitly, no terminating zero is
    // counted or written.
    const int n = WideCharToMultiByte(932, 0, reinterpret_cast<const wchar_t*>(text.utf16()),
                                      int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(932, 0, reinterpret_cast<const wchar_t*>(text.utf16()), int(text.size()),
                        out.data(), n, nullptr, nullptr);
    return out;
#else
    // The converter is opened on the first call and kept for the life of the process, so later
    // calls skip the lookup.
    static iconv_t cd = iconv_open("CP932", "UTF-16LE");
    // One UTF-16 unit becomes at most two bytes in this code page, so twice the length is enough
    // room for the output.
    QByteArray out(text.size() * 2 + 4, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(const_cast<ushort*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, &in, &inLeft, &to, &outLeft);
    // iconv lowers outLeft by what it wrote, so the difference is the real length. For "abc" 10
    // bytes are reserved, 7 remain, and the array is cut to 3.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
#endif
}

QString FromCp932(const char* bytes, qsizetype size)
{
#ifdef _WIN32
    // Same two steps as in ToCp932: ask for the length in UTF-16 units, then convert into a string
    // of that length.
    const int n = MultiByteToWideChar(932, 0, bytes, int(size), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(932, 0, bytes, int(size), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
#else
    static iconv_t cd = iconv_open("UTF-16LE", "CP932");
    // A code page 932 byte yields at most one UTF-16 unit, so size units are enough; two-byte
    // characters leave part of the string unused.
    QString out(size, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = size_t(size);
    char* to = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(size) * 2;
    iconv(cd, &in, &inLeft, &to, &outLeft);
    // outLeft counts bytes while the string counts two-byte units, hence the halving. One two-byte
    // character: size 2, 4 bytes offered, 2 left over, so the string is cut to 2 - 1 = 1 unit.
    out.truncate(size - qsizetype(outLeft / 2));
    return out;
#endif
}

// digits counts significant digits, not decimals, and trailing zeros are dropped, so 1.0 gives
// "1". The output ignores the locale and always uses a point. A float should be given 7 digits:
// 0.1f prints as "0.1" with 7 but as "0.100000001490116" with 15.
QString Number(double value, int digits)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// Reads as much of the start of the range as forms a number and ignores the rest, so "12abc" gives
// 12. from_chars leaves value alone when it fails, so empty text, a leading space or plus sign,
// and a number out of range all give 0. The range needs no terminating zero.
double ParseDouble(const char* from, const char* to)
{
    double value = 0.0;
    std::from_chars(from, to, value);
    return value;
}

// Takes its place in pixels; the overload below takes twips. The parent owns the label.
QLabel* MakePlainLabel(QWidget* parent, const QString& text, QRect place, const QColor& back)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps a string that contains tags from being drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    // A label does not paint its own background by default; the fill uses the palette's Window
    // colour, so both settings are needed for back to show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, back);
    label->setPalette(pal);
    return label;
}

QLabel* MakePlainLabel(QWidget* parent, const QString& text, double left, double top, double width,
                       double height, const QColor& back)
{
    return MakePlainLabel(parent, text, TwipsRect(left, top, width, height), back);
}

QPushButton* MakePlainButton(QWidget* parent, const QString& caption, double left, double top,
                             double width, double height)
{
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    button->setGeometry(TwipsRect(left, top, width, height));
    return button;
}

QLineEdit* MakePlainBox(QWidget* parent, double left, double top, double width, double height)
{
    auto* box = new QLineEdit(parent);
    box->setGeometry(TwipsRect(left, top, width, height));
    box->setFont(JapaneseFont(12, true));
    return box;
}

// A label that reports the pointer over it.
class PointLabel : public QLabel {
public:
    // onMove runs for each pointer move over the label and takes no position, so whoever supplies
    // it must know which label it stands for.
    PointLabel(QWidget* parent, std::function<void()> onMove) : QLabel(parent), m_onMove(std::move(onMove))
    {
        // Without tracking, Qt sends move events only while a mouse button is held down.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // An ignored move would go on to the parent, the paper's area, whose own handler hides the
        // popup that m_onMove is about to show.
        event->accept();
        m_onMove();
    }

private:
    std::function<void()> m_onMove;
};

// The paper: a sunken frame around an area that copies a retained image.
class PlainPaper : public QFrame {
public:
    // The child that fills the inside of the frame. It holds no drawing of its own: it copies from
    // the paper's image and passes the mouse on through the paper's callbacks, in its own pixel
    // coordinates.
    class Area : public QWidget {
    public:
        explicit Area(PlainPaper* paper) : QWidget(paper), m_paper(paper)
        {
            // paintEvent covers each pixel it is asked for, so Qt need not clear the background
            // first. The static contents flag lets a resize repaint only the newly exposed part.
            setAttribute(Qt::WA_OpaquePaintEvent);
            setAttribute(Qt::WA_StaticContents);
            setMouseTracking(true);
        }

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            QPainter painter(this);
            // The same rectangle serves as source and target, so one image pixel is one widget
            // pixel. This relies on Place giving the image the size of the area.
            painter.drawImage(event->rect(), m_paper->image, event->rect());
        }
        void mousePressEvent(QMouseEvent* event) override
        {
            // The callbacks are set from outside after construction and may be empty, and calling
            // an empty std::function would throw.
            if (m_paper->onPress)
                m_paper->onPress(event->position());
        }
        void mouseMoveEvent(QMouseEvent* event) override
        {
            if (m_paper->onMove)
                m_paper->onMove(event->position());
        }

    private:
        PlainPaper* m_paper;
    };

    explicit PlainPaper(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        area = new Area(this);
    }

    // Must run before anything is drawn, since it creates the image. The frame gets its geometry
    // first because contentsRect, which sizes the area and the image, follows from it. Calling it
    // again discards the drawing and starts from white.
    void Place(QRect rect)
    {
        setGeometry(rect);
        area->setGeometry(contentsRect());
        image = QImage(area->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
    }

    // The pixels of a pen of width w between two paper places, as the program's surface has them.
    QRect PenRect(QPointF a, QPointF b, int w) const
    {
        // Each end is rounded to a pixel before the pen is applied, so the pen keeps the same
        // thickness wherever the line falls.
        const QPoint pa(TwipsToPixels(a.x()), TwipsToPixels(a.y()));
        const QPoint pb(TwipsToPixels(b.x()), TwipsToPixels(b.y()));
        // The extra pixel of an even width goes to the right and below. Width 1 adds nothing,
        // width 2 adds 0 before and 1 after, width 3 adds 1 on both sides.
        const int before = (w - 1) / 2;
        const int after = w / 2;
        // This QRect constructor takes inclusive corners, so a horizontal line from (10,5) to
        // (50,5) with width 2 covers x 10 to 51 and y 5 to 6. The result is the bounding box of
        // both ends, which equals the line only when it is horizontal or vertical.
        return QRect(QPoint(std::min(pa.x(), pb.x()) - before, std::min(pa.y(), pb.y()) - before),
                     QPoint(std::max(pa.x(), pb.x()) + after, std::max(pa.y(), pb.y()) + after));
    }

    // Holds the drawing between paints. Axes, Grid and Plot change it and then call update on the
    // area, without which the change would not be shown.
    QImage image;
    Area* area = nullptr;
    std::function<void(QPointF)> onPress;
    std::function<void(QPointF)> onMove;
};

// FloorForm1 creates both windows, yet they are defined after it, so its ShowTable and ShowUnits
// are only declared in the class and get their bodies once all three classes are complete.
class FloorForm2;
class FloorForm3;

// The main window: paper, command buttons and scale boxes. Its commands read the table and the
// view, draw into the paper's image and move the labels lying on it; the other two windows are
// created on demand.
class FloorForm1 : public QMainWindow {
public:
    explicit FloorForm1(Table& table) : m_table(table)
    {
        setWindowTitle(QStringLiteral("Vantile -グラフ用紙"));
        setWindowIcon(AppIcon());
        QMenu* menu = menuBar()->addMenu(QStringLiteral("メニュー"));
        QAction* settings = menu->addAction(QStringLiteral("各種設定"));
        menu->addSeparator();
        QAction* quit = menu->addAction(QStringLiteral("終了"));
        connect(quit, &QAction::triggered, qApp, &QApplication::quit);
        connect(settings, &QAction::triggered, this, [this] { ShowUnits(); });

        m_client = new QWidget;
        setCentralWidget(m_client);
        m_client->setFixedSize(TwipsToPixels(8115), TwipsToPixels(7140));
        // Lets eventFilter notice the first paint of the client area.
        m_client->installEventFilter(this);

        m_paper = new PlainPaper(m_client);
        m_paper->Place(TwipsRect(120, 120, 6135, 6135));
        QWidget* area = m_paper->area;
        // The popup and the point labels are children of the area, so their positions are in the
        // same pixels as the drawing.
        m_popup = MakePlainLabel(area, QString(), TwipsRect(2280, 600, 705, 240), QColor(192, 255, 192));
        m_popup->setFont(JapaneseFont(12, true));
        m_popup->hide();
        m_origin = new PointLabel(area, [this] { Popup(0); });
        m_origin->setGeometry(TwipsRect(840, 840, 300, 180));
        SetWhite(m_origin);
        // Axes must come before Grid, because it wipes the whole image to white and Grid only adds
        // lines. Dots drawn earlier are wiped too and return with the next Plot.
        m_paper->onPress = [this](QPointF at) {
            MoveOrigin(m_view, float(PixelsToTwips(at.x())), float(PixelsToTwips(at.y())));
            Axes();
            Grid();
        };
        // Pixels are turned into twips before they reach the view. A move that arrives here is
        // over bare paper, not over a label, so the popup is hidden.
        m_paper->onMove = [this](QPointF at) {
            RecordPointer(m_view, float(PixelsToTwips(at.x())), float(PixelsToTwips(at.y())));
            m_popup->hide();
        };

        // Pairs of caption and top edge in twips. The connections below pick the buttons by
        // position, so the order here decides which command each caption runs.
        const std::pair<const char16_t*, double> commands[] = {
            {u"軸を書く", 480}, {u"目盛りを書く", 1080}, {u"拡大する", 2040}, {u"点の設定", 3720}, {u"点を打つ", 4440}};
        std::vector<QPushButton*> buttons;
        for (const auto& [caption, top] : commands)
            buttons.push_back(MakePlainButton(m_client, QString::fromUtf16(caption), 6480, top, 1455, 495));
        connect(buttons[0], &QPushButton::clicked, this, [this] { Axes(); });
        connect(buttons[1], &QPushButton::clicked, this, [this] { Grid(); });
        connect(buttons[2], &QPushButton::clicked, this, [this] {
            ZoomStep(m_view, m_text1->text(), m_text2->text());
            Axes();
            Grid();
        });
        connect(buttons[3], &QPushButton::clicked, this, [this] { ShowTable(); });
        connect(buttons[4], &QPushButton::clicked, this, [this] { Plot(); });

        MakePlainLabel(m_client, QStringLiteral("点の名前"), 6480, 5160, 735, 255, QColor(224, 224, 224));
        // The handlers hang on clicked, which setChecked does not emit, so the initial choice
        // touches no labels. Clicking the button that is already selected does emit it and applies
        // the choice again.
        auto* group = new QButtonGroup(m_client);
        auto* show = new QRadioButton(QStringLiteral("表示"), m_client);
        show->setGeometry(TwipsRect(6720, 5520, 735, 255));
        auto* hide = new QRadioButton(QStringLiteral("消去"), m_client);
        hide->setGeometry(TwipsRect(6720, 5880, 735, 255));
        group->addButton(show);
        group->addButton(hide);
        hide->setChecked(true);
        connect(show, &QRadioButton::clicked, this, [this] { ShowLabels(true); });
        connect(hide, &QRadioButton::clicked, this, [this] { ShowLabels(false); });

        const QFont bold975 = JapaneseFont(9.75, true);
        MakePlainLabel(m_client, QStringLiteral("一目盛り"), 120, 6360, 735, 255, QColor(224, 224, 224));
        MakePlainLabel(m_client, QStringLiteral("たて"), 360, 6720, 375, 255, Qt::white);
        // This label and m_label4 are kept as members because FloorForm3 replaces their text with
        // the units typed there.
        m_label2 = MakePlainLabel(m_client, QStringLiteral("ｃｍ"), 1920, 6720, 1575, 255, Qt::white);
        MakePlainLabel(m_client, QStringLiteral("よこ"), 3720, 6720, 375, 255, Qt::white);
        m_label4 = MakePlainLabel(m_client, QStringLiteral("ｃｍ"), 5280, 6720, 1575, 255, Qt::white);
        for (QLabel* unit : {m_label2, m_label4}) {
            unit->setFont(bold975);
            unit->setWordWrap(true);
            unit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        // m_text2 is the box beside the vertical caption and m_text1 the one beside the horizontal
        // caption. ZoomStep is given m_text1 first, so swapping the two would swap the scales.
        m_text2 = MakePlainBox(m_client, 840, 6600, 975, 390);
        m_text1 = MakePlainBox(m_client, 4200, 6600, 975, 390);
        m_text1->setText(QStringLiteral("1.0"));
        m_text2->setText(QStringLiteral("1.0"));
        move(TwipsToPixels(100), TwipsToPixels(100));
        m_paper->setFocus();
    }

    ~FloorForm1() override;

    QLabel* label2() const { return m_label2; }
    QLabel* label4() const { return m_label4; }

protected:
    // The zero timer puts the work off until control is back in the event loop, so no widgets are
    // created in the middle of a paint. Several paints may queue it more than once; MakeLabels
    // returns at once when the labels exist.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The hundred hidden labels, made once the first frame is painted, as the program does.
        if (watched == m_client && event->type() == QEvent::Paint && m_labels.empty())
            QTimer::singleShot(0, this, [this] { MakeLabels(); });
        return QMainWindow::eventFilter(watched, event);
    }

private:
    // Gives a PointLabel the look that MakePlainLabel gives the ordinary ones, since that function
    // creates its own QLabel.
    static void SetWhite(QLabel* label)
    {
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        label->setPalette(pal);
    }

    // Creates the labels once. Plot and ShowLabels call it as well, because a click could reach
    // them before the timer has fired and both index m_labels.
    void MakeLabels()
    {
        if (!m_labels.empty())
            return;
        // k is the number handed to Popup, where 0 stands for the origin. Label k therefore sits
        // at m_labels[k - 1] and belongs to table row k - 1.
        for (int k = 1; k <= 100; ++k) {
            auto* label = new PointLabel(m_paper->area, [this, k] { Popup(k); });
            label->setGeometry(m_origin->geometry());
            SetWhite(label);
            label->hide();
            m_labels.push_back(label);
        }
        // New siblings are stacked above older ones, so the popup, made in the constructor, would
        // otherwise lie under the hundred labels.
        m_popup->raise();
    }

    // Starts a fresh drawing: clears the image, draws the axes two pixels thick and moves the
    // origin label to its new corner. The 6135 is the paper's width and height in twips, as passed
    // to Place.
    void Axes()
    {
        m_paper->image.fill(Qt::white);
        QPainter painter(&m_paper->image);
        for (const Segment& s : AxesSegments(m_view, 6135, 6135))
            painter.fillRect(m_paper->PenRect({s.x1, s.y1}, {s.x2, s.y2}, 2), Qt::black);
        m_paper->area->update();
        const LabelCorner corner = OriginLabelCorner(m_view);
        m_origin->move(TwipsToPixels(corner.left), TwipsToPixels(corner.top));
        m_origin->setText(QStringLiteral("0"));
        // The size hint depends on the text, so the resize has to follow setText.
        m_origin->resize(m_origin->sizeHint());
    }

    // Adds one-pixel lines over whatever the image already holds.
    void Grid()
    {
        QPainter painter(&m_paper->image);
        // Grows to the box around all lines drawn, so only that part is repainted. Uniting with an
        // empty rectangle gives the other one, so the first line needs no special case.
        QRect dirty;
        for (const Segment& s : GridSegments(m_view, 6135, 6135)) {
            const QRect r = m_paper->PenRect({s.x1, s.y1}, {s.x2, s.y2}, 1);
            painter.fillRect(r, Qt::black);
            dirty |= r;
        }
        m_paper->area->update(dirty);
    }

    // Draws a dot for each row in use on top of the present image, and gives the row's label its
    // place and text even while it is hidden. Whether the labels can be seen is left to
    // ShowLabels.
    void Plot()
    {
        MakeLabels();
        QPainter painter(&m_paper->image);
        QRect dirty;
        for (int r = 0; r <= m_table.lastRow; ++r) {
            const Row& row = m_table.rows[r];
            const PaperPosition at = MapToPaper(m_view, row.x.value_or(0.0), row.y);
            // Both ends are the same point, so width 3 gives a square of 3 by 3 pixels centred on
            // it: pixel (10,10) fills 9 to 11 both ways.
            const QRect dot = m_paper->PenRect({at.x, at.y}, {at.x, at.y}, 3);
            painter.fillRect(dot, Qt::black);
            dirty |= dot;
            // The table has 101 rows but there are only 100 labels, so row 100 gets a dot and no
            // label.
            if (r >= 100)
                continue;
            QLabel* label = m_labels[r];
            label->move(TwipsToPixels(at.labelLeft), TwipsToPixels(at.labelTop));
            label->setText(row.name);
            label->resize(label->sizeHint());
        }
        m_paper->area->update(dirty);
    }

    // Covers the rows in use, at most the first hundred, which keeps the index inside m_labels.
    void ShowLabels(bool visible)
    {
        MakeLabels();
        for (int r = 0; r <= m_table.lastRow && r < 100; ++r)
            m_labels[r]->setVisible(visible);
    }

    // Shows the text for label k at the pointer position held by the view. Moves over a label do
    // not reach the paper's handler, which is what records positions, so the popup stays at the
    // last point recorded on bare paper.
    void Popup(int k)
    {
        m_popup->move(TwipsToPixels(m_view.MouseX.value_or(0.0f)), TwipsToPixels(m_view.MouseY));
        if (k == 0) {
            m_popup->setText(QStringLiteral("原点"));
        } else {
            // The row is read from the table at this moment, so the popup shows the current
            // values, which may differ from those last plotted. The x is a double and gets 15
            // digits, the y a float and gets 7.
            const Row& row = m_table.rows[k - 1];
            m_popup->setText(QStringLiteral("（ ") + (row.x ? Number(*row.x, 15) : QString()) +
                             QStringLiteral(" , ") + Number(row.y, 7) + QStringLiteral(" ）"));
        }
        m_popup->resize(m_popup->sizeHint());
        m_popup->show();
    }

    void ShowTable();
    void ShowUnits();

    // Shared with FloorForm2 and owned by main, so it must outlive both windows.
    Table& m_table;
    GraphView m_view;
    QWidget* m_client = nullptr;
    PlainPaper* m_paper = nullptr;
    QLabel* m_popup = nullptr;
    QLabel* m_origin = nullptr;
    // Stays empty until MakeLabels has run; the event filter uses that as its test.
    std::vector<QLabel*> m_labels;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label4 = nullptr;
    // The windows delete themselves when closed. QPointer then turns null, which tells ShowTable
    // and ShowUnits to create a new one instead of using a dead pointer.
    QPointer<QWidget> m_form2;
    QPointer<QWidget> m_form3;
};

// Five rows of boxes that form a sliding view of the table: box row r shows table row
// m_scroll->value() + r. Fill copies from the table to the boxes, Commit copies one box back, and
// Save and Load exchange the table with a file in the current directory.
class FloorForm2 : public QMainWindow {
public:
    explicit FloorForm2(Table& table) : m_table(table)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("点の座標データ"));
        setWindowIcon(AppIcon());
        QMenu* menu = menuBar()->addMenu(QStringLiteral("メニュー"));
        QAction* clear = menu->addAction(QStringLiteral("座標データのクリア"));
        m_expand = menu->addAction(QStringLiteral("データのセーブ・ロード"));
        m_expand->setCheckable(true);
        connect(clear, &QAction::triggered, this, [this] { ClearCells(); });
        connect(m_expand, &QAction::triggered, this, [this] {
            // The action is already toggled when triggered arrives, so isChecked gives the new
            // state. At 2430 the client ends above the dividing line at 2520, which hides the save
            // and load controls below it.
            m_client->setFixedSize(TwipsToPixels(3945), TwipsToPixels(m_expand->isChecked() ? 5400 : 2430));
        });

        m_client = new QWidget;
        m_client->setAutoFillBackground(true);
        QPalette grey = m_client->palette();
        grey.setColor(QPalette::Window, QColor(192, 192, 192));
        m_client->setPalette(grey);
        setCentralWidget(m_client);
        m_client->setFixedSize(TwipsToPixels(3945), TwipsToPixels(2430));
        // Ties the window to the size of its content, so changing the client's fixed size makes
        // the whole window grow or shrink.
        layout()->setSizeConstraint(QLayout::SetFixedSize);

        MakePlainLabel(m_client, QStringLiteral("点の名前"), 120, 120, 735, 255, Qt::white);
        MakePlainLabel(m_client, QStringLiteral("横軸の座標"), 960, 120, 975, 255, Qt::white);
        MakePlainLabel(m_client, QStringLiteral("縦軸の座標"), 2280, 120, 975, 255, Qt::white);
        const QFont punctuation = JapaneseFont(18, true);
        for (int r = 0; r < 5; ++r) {
            // Rows are 360 twips apart, so the five tops run from 480 to 1920.
            const double top = 480 + 360 * r;
            QLabel* open = MakePlainLabel(m_client, QStringLiteral("("), 840, top, 135, 360, Qt::white);
            QLabel* comma = MakePlainLabel(m_client, QStringLiteral(","), 2040, top, 225, 360, Qt::white);
            QLabel* close = MakePlainLabel(m_client, QStringLiteral(")"), 3360, top, 255, 375, Qt::white);
            for (QLabel* label : {open, comma, close})
                label->setFont(punctuation);
            open->resize(open->sizeHint());
            comma->resize(comma->sizeHint());
            m_name[r] = MakePlainBox(m_client, 120, top, 735, 375);
            m_x[r] = MakePlainBox(m_client, 960, top, 1095, 375);
            m_y[r] = MakePlainBox(m_client, 2160, top, 1215, 375);
            m_x[r]->setFrame(false);
            m_y[r]->setFrame(false);
            for (QLineEdit* cell : {m_name[r], m_x[r], m_y[r]}) {
                // The filter sees key presses before the box does, which lets it store the text
                // and scroll first.
                cell->installEventFilter(this);
                cell->raise();
            }
        }
        m_scroll = new QScrollBar(Qt::Vertical, m_client);
        // While the slider is dragged no valueChanged is sent; the boxes are refilled once, on
        // release. A setValue from the key filter still takes effect at once.
        m_scroll->setTracking(false);
        // With 95 as the highest first row, the five boxes end at row 99.
        m_scroll->setRange(0, 95);
        m_scroll->setPageStep(5);
        m_scroll->setGeometry(TwipsRect(3600, 480, 255, 1815));
        connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) { Fill(v, false); });

        auto* line = new QFrame(m_client);
        line->setFrameShape(QFrame::HLine);
        line->setGeometry(TwipsRect(120, 2520, 3720, 30));
        QLabel* help = MakePlainLabel(m_client,
                                      QStringLiteral("点の座標データを保存する時、名前を入れて、\u3000\u3000"
                                                     "「保存する」ボタンを押してください。"
                                                     "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
                                                     "また、読み出す時は、「読み出す」ボタンを押し、"
                                                     "右のリストから選択してください"),
                                      120, 2640, 3735, 855, QColor(224, 224, 224));
        help->setWordWrap(true);
        help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        MakePlainLabel(m_client, QStringLiteral("保存するデータの名前"), 120, 3600, 1815, 255, QColor(224, 224, 224));
        m_dataName = new QLineEdit(QStringLiteral("point"), m_client);
        m_dataName->setGeometry(TwipsRect(2040, 3600, 1215, 270));
        QPushButton* save = MakePlainButton(m_client, QStringLiteral("データを保存する"), 240, 4080, 1575, 495);
        QPushButton* read = MakePlainButton(m_client, QStringLiteral("データを読み出す"), 240, 4800, 1575, 495);
        m_list = new QListWidget(m_client);
        m_list->setGeometry(TwipsRect(2040, 4080, 1815, 1170));
        m_list->hide();
        RefreshList();
        connect(save, &QPushButton::clicked, this, [this] { Save(); });
        // The button only reveals the list; the reading itself starts with a double click on an
        // entry.
        connect(read, &QPushButton::clicked, m_list, &QWidget::show);
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Load(); });

        // A newly built window counts only row 0 as in use until a file is loaded. The values in
        // the other rows are left as they are.
        m_table.lastRow = 0;
        Fill(0, true);
        m_name[0]->setFocus();
    }

protected:
    // Handles keys that leave the bottom row of boxes. It returns false on each path, so the box
    // still processes the key itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (int r = 0; r < 5; ++r) {
            const bool x = watched == m_x[r];
            const bool y = watched == m_y[r];
            const int v = m_scroll->value();
            // Example: at scroll value 10 the bottom box is row 14. Down stores it and scrolls to
            // 11, so the same box now shows row 15. At 95 there is no further row to show and the
            // key does nothing special.
            if ((x || y) && key == Qt::Key_Down && r == 4 && v < 95) {
                // Has to come before setValue, which triggers Fill and overwrites the text of the
                // box.
                Commit(x ? m_x[r] : m_y[r], v + r, x);
                m_scroll->setValue(v + 1);
                return false;
            }
            // Enter in the bottom y box also stores and scrolls, then moves on to the name box of
            // the row just revealed, with its text selected so that typing replaces it.
            if (y && (key == Qt::Key_Return || key == Qt::Key_Enter) && r == 4 && v < 95) {
                Commit(m_y[r], v + r, false);
                m_scroll->setValue(v + 1);
                m_name[4]->selectAll();
                m_name[4]->setFocus();
                return false;
            }
        }
        return false;
    }

private:
    // row is a table index, not a box index. Text that does not start with a number is stored as
    // 0, so after a commit x always holds a value.
    void Commit(QLineEdit* cell, int row, bool x)
    {
        // Characters outside Latin-1 turn into a question mark, at which the number parser stops.
        const QByteArray text = cell->text().toLatin1();
        const double value = ParseDouble(text.constData(), text.constData() + text.size());
        if (x)
            m_table.rows[row].x = value;
        else
            m_table.rows[row].y = float(value);
    }

    // first may be at most 96 for all five rows to lie inside the table; the scroll bar's limit of
    // 95 respects that. With load set, an unset x appears as 0 instead of blank and y is printed
    // with 15 digits instead of 7.
    void Fill(int first, bool load)
    {
        for (int r = 0; r < 5; ++r) {
            const Row& row = m_table.rows[first + r];
            m_name[r]->setText(row.name);
            // setText leaves the cursor at the end, which would show the tail of a long text;
            // moving it to the front shows the beginning.
            m_name[r]->setCursorPosition(0);
            m_x[r]->setText(row.x || load ? Number(row.x.value_or(0.0), 15) : QString());
            m_y[r]->setText(Number(row.y, load ? 15 : 7));
            m_x[r]->setCursorPosition(0);
            m_y[r]->setCursorPosition(0);
        }
    }

    // Empties only the boxes. The table keeps its values, and the next Fill writes them back.
    void ClearCells()
    {
        for (int r = 0; r < 5; ++r) {
            m_name[r]->clear();
            m_x[r]->clear();
            m_y[r]->clear();
        }
    }

    // Lists the bare names from the current directory, the same place where Save writes a plain
    // name and Load opens the chosen entry.
    void RefreshList()
    {
        m_list->clear();
        m_list->addItems(QDir::current().entryList({QStringLiteral("*.kq")}, QDir::Files, QDir::Name));
    }

    // Writes one line per row in use: the name in quotes, then x and y. A row named A with x 1.5
    // and y 2 becomes "A",1.5,2 followed by a carriage return and line feed, the layout Load
    // expects.
    void Save()
    {
        QByteArray bytes;
        for (int r = 0; r <= m_table.lastRow; ++r) {
            const Row& row = m_table.rows[r];
            bytes += '"';
            bytes += ToCp932(row.name);
            bytes += "\",";
            bytes += Number(row.x.value_or(0.0), 15).toLatin1();
            bytes += ',';
            bytes += Number(row.y, 7).toLatin1();
            bytes += "\r\n";
        }
        const QString name = m_dataName->text();
        // The bytes go to a temporary file that takes the real name only in commit. If opening or
        // writing fails, the early return drops it and an existing file of that name stays as it
        // was.
        QSaveFile file(name + QStringLiteral(".kq"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return;
#ifndef _WIN32
        fdatasync(file.handle());
#endif
        if (!file.commit())
            return;
#ifndef _WIN32
        // The program makes the rename durable too.
        const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            ::close(folder);
        }
#endif
        // Done before the message box so that the list already contains the new file when the box
        // closes.
        RefreshList();
        Box(QMessageBox::Warning, QStringLiteral("保存完了！"),
            QStringLiteral("ファイル名「") + name + QStringLiteral("」で、保存しました"), false);
    }

    // Replaces the rows in use with the records of the chosen file, after the user confirms.
    // Declining, or a file that cannot be opened, leaves table and boxes unchanged.
    void Load()
    {
        QListWidgetItem* item = m_list->currentItem();
        if (!item)
            return;
        const QString fileName = item->text();
        if (!Box(QMessageBox::Question, QStringLiteral("ファイルの読み出し"),
                 QStringLiteral("ファイル") + fileName + QStringLiteral("を読み出します"), true))
            return;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        // Cuts the three characters of ".kq", so "point.kq" puts "point" into the name box, ready
        // to be saved again.
        m_dataName->setText(fileName.left(fileName.size() - 3));
        // Clears the old rows, so it must run while lastRow still describes the previous data. The
        // x becomes 0 here, not unset.
        for (int r = 0; r <= m_table.lastRow; ++r)
            m_table.rows[r] = Row{QString(), 0.0, 0.0f};
        int records = 0;
        const char* p = bytes.constData();
        const char* const end = p + bytes.size();
        // Stops at 101 records, the size of the table; the rest of a longer file is not read.
        while (p < end && records < 101) {
            // Searching single bytes for the quote works because the second byte of a two-byte
            // character in code page 932 is never a quote. A name that itself holds a quote would
            // end there.
            const char* nameEnd = static_cast<const char*>(std::memchr(p + 1, '"', size_t(end - p - 1)));
            if (*p != '"' || !nameEnd)
                break;
            Row row;
            row.name = FromCp932(p + 1, nameEnd - p - 1);
            // Steps over the closing quote and the comma after it. In "A",1.5,2 this lands on the
            // 1 of 1.5.
            const char* xField = nameEnd + 2;
            const char* comma = static_cast<const char*>(std::memchr(xField, ',', size_t(end - xField)));
            const char* eol = static_cast<const char*>(std::memchr(xField, '\r', size_t(end - xField)));
            // A record without a comma or a line end stops the reading; the records before it are
            // kept.
            if (!comma || !eol)
                break;
            row.x = ParseDouble(xField, comma);
            float y = 0.0f;
            // Reads straight into a float rather than through a double, which avoids rounding
            // twice. Unreadable text leaves 0.
            std::from_chars(comma + 1, eol, y);
            row.y = y;
            m_table.rows[records++] = row;
            // Skips the carriage return and line feed to reach the opening quote of the next
            // record.
            p = eol + 2;
        }
        m_table.lastRow = records - 1;
        ClearCells();
        // The scroll position is kept, so the boxes show the new data from the row that was on top
        // before.
        Fill(m_scroll->value(), true);
        m_list->hide();
    }

    // Shows a modal message and returns true when OK was the button chosen. Load uses the answer
    // to go on or stop; Save ignores it.
    bool Box(QMessageBox::Icon icon, const QString& title, const QString& text, bool cancel)
    {
        QMessageBox box(icon, title, QString(), QMessageBox::NoButton, this);
        // The box is created with an empty text so that the format is fixed before the real text
        // arrives; a file name with tags in it is then shown literally.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setWindowIcon(AppIcon());
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        // Replaces the caption that Qt would supply for the standard button, which could differ
        // with the installed translation.
        ok->setText(QStringLiteral("OK"));
        if (cancel)
            box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setDefaultButton(ok);
        box.exec();
        // Nothing else gives the activation back without a window manager.
        activateWindow();
        return box.clickedButton() == ok;
    }

    Table& m_table;
    QWidget* m_client = nullptr;
    QAction* m_expand = nullptr;
    // These three arrays are indexed by the box row, 0 to 4; add the scroll value to get the table
    // row.
    std::array<QLineEdit*, 5> m_name{};
    std::array<QLineEdit*, 5> m_x{};
    std::array<QLineEdit*, 5> m_y{};
    QScrollBar* m_scroll = nullptr;
    QLineEdit* m_dataName = nullptr;
    QListWidget* m_list = nullptr;
};

// Lets the user rename the units. It writes directly into two labels owned by FloorForm1 and so
// must not outlive them.
class FloorForm3 : public QWidget {
public:
    FloorForm3(QLabel* vertical, QLabel* horizontal)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("各種設定"));
        setWindowIcon(AppIcon());
        resize(TwipsToPixels(2505), TwipsToPixels(4080));
        QLabel* help = MakePlainLabel(this,
                                      QStringLiteral("縦軸、横軸の単位の読みを変更します"
                                                     "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
                                                     "下のボックスに読みを入れてＯＫボタンを押してください"),
                                      120, 240, 2175, 855, QColor(224, 224, 224));
        help->setWordWrap(true);
        help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        MakePlainLabel(this, QStringLiteral("●縦軸の単位"), 120, 1320, 1455, 255, Qt::white)->setFont(JapaneseFont(12, false));
        QLineEdit* text1 = MakePlainBox(this, 240, 1680, 2055, 375);
        MakePlainLabel(this, QStringLiteral("●横軸の単位"), 120, 2400, 1455, 255, Qt::white)->setFont(JapaneseFont(12, false));
        QLineEdit* text2 = MakePlainBox(this, 240, 2760, 2055, 375);
        QPushButton* ok = MakePlainButton(this, QStringLiteral("OK"), 120, 3480, 975, 495);
        QPushButton* cancel = MakePlainButton(this, QStringLiteral("Cancel"), 1440, 3480, 975, 495);
        // The capture copies the pointers, including those to the local text boxes, which live on
        // as children of this window after the constructor ends.
        connect(ok, &QPushButton::clicked, this, [=, this] {
            vertical->setText(text1->text());
            horizontal->setText(text2->text());
            // Hiding does not count as closing, so the window and its typed text survive for the
            // next ShowUnits. Closing it from the title bar deletes it, and the next one starts
            // empty.
            hide();
        });
        connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
        text1->setFocus();
    }
};

// The two windows have no parent, so nothing else deletes them here. This body runs before the
// base class destroys the child widgets, so the labels FloorForm3 points to still exist. A window
// already closed gives a null pointer, which delete accepts.
FloorForm1::~FloorForm1()
{
    delete m_form2.data();
    delete m_form3.data();
}

// Reuses the window while it exists, keeping its scroll position and unsaved box text; a new one
// is built only after it has been closed.
void FloorForm1::ShowTable()
{
    if (!m_form2)
        m_form2 = new FloorForm2(m_table);
    m_form2->show();
    m_form2->raise();
    m_form2->activateWindow();
}

void FloorForm1::ShowUnits()
{
    if (!m_form3)
        m_form3 = new FloorForm3(m_label2, m_label4);
    m_form3->show();
    m_form3->raise();
    m_form3->activateWindow();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantile"));
    // When no display name is set, Qt falls back to the application name and on some platforms
    // appends it to window titles. An empty one keeps the titles as written.
    QApplication::setApplicationDisplayName(QString());
    // Fonts and translation come after QApplication exists and before the first widget, since the
    // form picks its fonts while it is being built.
    InstallFonts();
    InstallQtJapanese();
    // Declared before the form so that it is destroyed after it; the form and its table window
    // hold references to it.
    Table table;
    FloorForm1 form1(table);
    form1.show();
    return QApplication::exec();
}
