#include "form1.h"

#include "data/pointtable.h"
#include "data/realconv.h"
#include "graph/papercopy.h"
#include "table/form2.h"
#include "ui/controls.h"
#include "ui/endprogram.h"
#include "ui/focustracker.h"
#include "ui/label.h"
#include "ui/optionbutton.h"
#include "ui/paper.h"
#include "ui/textbox.h"
#include "ui/twips.h"
#include "ui/windowevents.h"
#include "units/form3.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace vantile {

namespace {

constexpr double ClientWidth = 8115;
constexpr double ClientHeight = 7140;
constexpr double PaperSide = 6135;

const QColor PopupGreen(192, 255, 192);

Label* MakeNamedLabel(QWidget* parent, const QString& objectName, const QString& caption,
                      double left, double top, double width, double height, const QColor& back)
{
    Label* label = MakeLabel(parent, caption, left, top, width, height, back);
    label->setObjectName(objectName);
    return label;
}

QPushButton* MakeCommand(QWidget* parent, const QString& objectName, const QString& caption,
                         double top)
{
    QPushButton* button = MakeButton(parent, caption, 6480, top, 1455, 495);
    button->setObjectName(objectName);
    return button;
}

// One axis's row below the paper, the same for both from its left edge: the axis caption,
// the box for the data units one tick stands for, and the unit name, in that order.
std::tuple<Label*, TextBox*, Label*> MakePerTickControls(QWidget* parent, double left,
                                                         const QString& axis,
                                                         const QString& captionName,
                                                         const QString& boxName,
                                                         const QString& unitName)
{
    Label* caption = MakeNamedLabel(parent, captionName, axis, left, 6720, 375, 255, CaptionWhite);
    TextBox* box = MakeTextBox(parent, left + 480, 6600, 975, 390, axis + QStringLiteral(" 一目盛り"));
    box->setObjectName(boxName);
    // The unit names are typed by the user and keep their boxes' size: a long one wraps
    // from the top rather than being cut mid-character at the right edge.
    Label* unit = MakeWrappedLabel(parent, QStringLiteral("ｃｍ"), left + 1560, 6720, 1575, 255,
                                   CaptionWhite);
    unit->setObjectName(unitName);
    unit->setFont(JapaneseFont(9.75, true));
    caption->setBuddy(box);
    return {caption, box, unit};
}

// One key per place on the paper, from the bits of its coordinates; -0 and 0 are one place.
std::uint64_t DotKey(float x, float y)
{
    return std::uint64_t(realconv::BitCast<std::uint32_t>(x + 0.0f)) << 32 |
           realconv::BitCast<std::uint32_t>(y + 0.0f);
}

// A window closed with its close box is deleted later; until then it is no longer open.
bool IsOpen(const QWidget* window)
{
    return window && window->testAttribute(Qt::WA_DeleteOnClose);
}

// Shows a window of its own, restoring it when the user had minimised it.
void BringToFront(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

Form1::Form1(PointTable& table, CompositionGuard* guard, QWidget* parent)
    : QMainWindow(parent), m_table(table), m_guard(guard)
{
    static_assert(std::tuple_size_v<decltype(m_rowDots)> == PointTable::RowCount);
    m_rowDots.fill(NoDot);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantile -グラフ用紙"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    setCentralWidget(client);
    m_client = client;
    client->installEventFilter(this);

    m_tracker = new FocusTracker(this, m_guard);
    BuildPaper(client);
    BuildCommands(client);
    BuildPerTickRow(client);
    BuildMenu();
    SetTabOrder();
    SetFixedClientSize(this, ClientWidth, ClientHeight);

    Form_Load();
    DescribePaper();
    InstallPaperCopy(this, m_picture1);
    m_picture1->setFocus();
}

Form1::~Form1()
{
    // The other windows have no owner; they must not outlive the window that opened them
    // and the table they were given.
    delete m_form2.data();
    delete m_form3.data();
}

Label* Form1::PointLabel(int index)
{
    return m_pointLabel->Member(index);
}

Form2* Form1::PointTableWindow() const
{
    return m_form2;
}

QWidget* Form1::UnitNamesDialog() const
{
    return m_form3;
}

void Form1::closeEvent(QCloseEvent* event)
{
    RunUnload(event, [this](bool& cancel) { Form_Unload(cancel); });
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // Once the window is on the screen, the hundred hidden labels are made in the next idle
    // moment: the first frame does not wait for them, and the first plot and the first
    // show find them ready.
    if (watched == m_client && event->type() == QEvent::Paint) {
        m_client->removeEventFilter(this);
        QTimer::singleShot(0, m_pointLabel, &LabelArray::CreateLoaded);
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::Form_Load()
{
    ApplyViewDefaults(m_view);
    m_text1->setText(QStringLiteral("1.0"));
    m_text2->setText(QStringLiteral("1.0"));
    LoadPointLabels();
    MoveWindowTwips(this, 100, 100);
}

void Form1::Form_Unload(bool& cancel)
{
    Quit();
    cancel = false;
}

void Form1::Command1_Click()
{
    m_picture1->Clear();
    m_gridDrawn = false;
    m_dots.clear();
    m_rowDots.fill(NoDot);
    m_picture1->SetPenWidth(2);
    const double w = m_picture1->OuterWidth();
    const double h = m_picture1->OuterHeight();
    for (const Segment& s : AxesSegments(m_view, w, h))
        m_picture1->Line(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
    Label* origin = PointLabel(0);
    const LabelCorner corner = OriginLabelCorner(m_view);
    origin->MoveTwips(corner.left, corner.top);
    origin->SetCaption(QString::number(origin->Index()));
    m_axesDrawn = true;
    DescribePaper();
}

void Form1::Command2_Click()
{
    m_picture1->SetPenWidth(1);
    const double w = m_picture1->OuterWidth();
    const double h = m_picture1->OuterHeight();
    for (const Segment& s : GridSegments(m_view, w, h))
        m_picture1->Line(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
    m_gridDrawn = true;
    DescribePaper();
}

void Form1::Command3_Click()
{
    ZoomStep(m_view, m_text1->text(), m_text2->text());
    Command1_Click();
    Command2_Click();
}

void Form1::Command4_Click()
{
    if (!IsOpen(m_form2))
        m_form2 = new Form2(m_table, m_guard);
    BringToFront(m_form2);
}

void Form1::Command5_Click()
{
    m_picture1->SetPenWidth(3);
    const int last = m_table.LastRowInUse();
    for (int r = 0; r <= last; ++r) {
        const std::optional<PointRow> row = m_table.Row(r);
        if (!row)
            continue;
        const PaperPosition at = MapToPaper(m_view, row->x.value_or(0.0), row->y);
        // A point off every paper is left out: neither its dot nor its label can show it.
        if (!at.usable || !m_picture1->Dot(QPointF(at.x, at.y)))
            continue;
        // A point plotted again lands on its own dot; the paper still shows one. A row
        // plotted at the place it had is counted already.
        const std::uint64_t key = DotKey(at.x, at.y);
        if (m_rowDots[r] != key) {
            m_rowDots[r] = key;
            m_dots.insert(key);
        }
        // Row 100 has no label of its own.
        if (r >= PointLabelCount)
            continue;
        Label* label = PointLabel(r + 1);
        label->MoveTwips(at.labelLeft, at.labelTop);
        label->SetCaption(row->name);
    }
    DescribePaper();
}

void Form1::Option1_Click()
{
    ShowPointLabels(true);
}

void Form1::Option2_Click()
{
    ShowPointLabels(false);
}

void Form1::Picture1_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, float x, float y)
{
    // The box being left sees its lost focus before the origin moves.
    m_tracker->MoveFocus(m_picture1);
    MoveOrigin(m_view, x, y);
    Command1_Click();
    Command2_Click();
}

void Form1::Picture1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float y)
{
    RecordPointer(m_view, x, y);
    m_popuplabel->hide();
}

void Form1::PointLabel_MouseMove(int index, Qt::MouseButtons, Qt::KeyboardModifiers, float,
                                 float)
{
    m_popuplabel->MoveTwips(m_view.MouseX.value_or(0.0f), m_view.MouseY);
    m_popuplabel->SetCaption(PopupCaption(index, m_table));
    m_popuplabel->show();
    // Point labels are created after the popup; it must not hide behind them.
    m_popuplabel->raise();
}

void Form1::Text1_LostFocus(int)
{
    RecomputeScaleX(m_view, m_text1->text());
}

void Form1::Text2_LostFocus(int)
{
    RecomputeScaleY(m_view, m_text2->text());
}

void Form1::menu1_Click()
{
    if (!IsOpen(m_form3))
        m_form3 = new Form3(m_label2, m_label4);
    BringToFront(m_form3);
}

void Form1::menuend_Click()
{
    Quit();
}

void Form1::BuildPaper(QWidget* client)
{
    m_picture1 = new Paper(client);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setAccessibleName(QStringLiteral("グラフ用紙"));
    // Tab reaches the paper; a press gives it the focus in Picture1_MouseDown, so that a
    // press on a label inside it (which Qt would pass up to the paper) leaves the focus alone.
    m_picture1->setFocusPolicy(Qt::TabFocus);
    PlaceTwips(m_picture1, 120, 120, PaperSide, PaperSide);

    // The labels are placed in the drawing area, which clips them inside the frame.
    QWidget* area = m_picture1->DrawingArea();
    m_popuplabel = new Label(area);
    m_popuplabel->setObjectName(QStringLiteral("Popuplabel"));
    m_popuplabel->setFont(JapaneseFont(12, true));
    m_popuplabel->SetBackColor(PopupGreen);
    PlaceTwips(m_popuplabel, 2280, 600, 705, 240);
    m_popuplabel->SetAutoSize(true);
    m_popuplabel->hide();

    auto* origin = new Label(area, 0);
    origin->setObjectName(QStringLiteral("PointLabel"));
    origin->SetBackColor(CaptionWhite);
    PlaceTwips(origin, 840, 840, 300, 180);
    origin->SetAutoSize(true);
    m_pointLabel = new LabelArray(origin, this);

    connect(m_picture1, &Paper::MouseDown, this, &Form1::Picture1_MouseDown);
    connect(m_picture1, &Paper::MouseMove, this, &Form1::Picture1_MouseMove);
    connect(m_pointLabel, &LabelArray::MouseMove, this, &Form1::PointLabel_MouseMove);
}

void Form1::BuildCommands(QWidget* client)
{
    m_command1 = MakeCommand(client, QStringLiteral("Command1"), QStringLiteral("軸を書く"), 480);
    m_command2 = MakeCommand(client, QStringLiteral("Command2"), QStringLiteral("目盛りを書く"), 1080);
    m_command3 = MakeCommand(client, QStringLiteral("Command3"), QStringLiteral("拡大する"), 2040);
    m_command4 = MakeCommand(client, QStringLiteral("Command4"), QStringLiteral("点の設定"), 3720);
    m_command5 = MakeCommand(client, QStringLiteral("Command5"), QStringLiteral("点を打つ"), 4440);

    m_label1 = MakeNamedLabel(client, QStringLiteral("Label1"), QStringLiteral("点の名前"), 6480, 5160,
                         735, 255, HeadingGrey);
    m_optionGroup = new QButtonGroup(this);
    m_option1 = MakeOption(client, m_optionGroup, QStringLiteral("表示"), 6720, 5520, 735, 255);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option2 = MakeOption(client, m_optionGroup, QStringLiteral("消去"), 6720, 5880, 735, 255);
    m_option2->setObjectName(QStringLiteral("Option2"));
    m_option2->setChecked(true);
    // Tab enters the group at its selected button; Qt keeps that up once a button had focus.
    m_option1->setFocusPolicy(Qt::FocusPolicy(m_option1->focusPolicy() & ~Qt::TabFocus));

    connect(m_command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(m_command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(m_command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    // Mouse, keyboard and assistive technology alike: one Click per choice.
    connect(m_option1, &OptionButton::Click, this, &Form1::Option1_Click);
    connect(m_option2, &OptionButton::Click, this, &Form1::Option2_Click);
}

void Form1::BuildPerTickRow(QWidget* client)
{
    m_label3 = MakeNamedLabel(client, QStringLiteral("Label3"), QStringLiteral("一目盛り"), 120, 6360,
                         735, 255, HeadingGrey);
    std::tie(m_label5, m_text2, m_label2) =
        MakePerTickControls(client, 360, QStringLiteral("たて"), QStringLiteral("Label5"),
                            QStringLiteral("Text2"), QStringLiteral("Label2"));
    std::tie(m_label6, m_text1, m_label4) =
        MakePerTickControls(client, 3720, QStringLiteral("よこ"), QStringLiteral("Label6"),
                            QStringLiteral("Text1"), QStringLiteral("Label4"));

    connect(m_text1, &TextBox::LostFocus, this, &Form1::Text1_LostFocus);
    connect(m_text2, &TextBox::LostFocus, this, &Form1::Text2_LostFocus);
}

void Form1::BuildMenu()
{
    m_nemu = menuBar()->addMenu(QStringLiteral("メニュー"));
    m_nemu->setObjectName(QStringLiteral("nemu"));
    m_menu1 = m_nemu->addAction(QStringLiteral("各種設定"));
    m_menu1->setObjectName(QStringLiteral("menu1"));
    QAction* bar1 = m_nemu->addSeparator();
    bar1->setObjectName(QStringLiteral("bar1"));
    m_menuend = m_nemu->addAction(QStringLiteral("終了"));
    m_menuend->setObjectName(QStringLiteral("menuend"));
    connect(m_menu1, &QAction::triggered, this, &Form1::menu1_Click);
    connect(m_menuend, &QAction::triggered, this, &Form1::menuend_Click);
}

void Form1::SetTabOrder()
{
    const QWidget* order[] = {m_picture1, m_command1, m_command2, m_command3, m_command4,
                              m_command5, m_text1,    m_option1,  m_option2,  m_text2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

void Form1::LoadPointLabels()
{
    // Made on first use, or right after the first paint (eventFilter): a hundred hidden
    // labels at start-up would cost half the window's creation.
    m_pointLabel->LoadLater(1, PointLabelCount);
}

void Form1::ShowPointLabels(bool visible)
{
    // Labels 1..LastRow + 1: row 100 has none.
    m_pointLabel->SetVisible(1, std::min(m_table.LastRowInUse() + 1, PointLabelCount), visible);
}

void Form1::Quit()
{
    if (IsOpen(m_form2))
        m_form2->close();
    if (IsOpen(m_form3))
        m_form3->close();
    close();
    EndProgram();
}

void Form1::DescribePaper()
{
    // The same state again gives the same text: plotting the same points again builds none.
    const DescribedState state{m_axesDrawn, m_gridDrawn, m_view.TickX, m_view.TickY, m_dots.size()};
    if (m_described && *m_described == state)
        return;
    m_described = state;
    const QString drawn = QStringLiteral("あり");
    const QString none = QStringLiteral("なし");
    const QString spacing = m_view.TickX == m_view.TickY
                                ? QString::number(m_view.TickX)
                                : QStringLiteral("横 %1・縦 %2").arg(m_view.TickX).arg(m_view.TickY);
    const QString description =
        QStringLiteral("軸：%1、目盛り：%2、目盛りの間隔：%3 トゥイップ、打った点：%4 個。%5")
            .arg(m_axesDrawn ? drawn : none, m_gridDrawn ? drawn : none, spacing)
            .arg(m_dots.size())
            .arg(PaperCopyHint());
    m_picture1->setAccessibleDescription(description);
}

} // namespace vantile
