#include "form2.h"

#include "data/filemessages.h"
#include "data/numberformat.h"
#include "data/numbertext.h"
#include "data/pointfile.h"
#include "data/pointtable.h"
#include "ui/controls.h"
#include "ui/filelistbox.h"
#include "ui/focustracker.h"
#include "ui/label.h"
#include "ui/msgbox.h"
#include "ui/staticline.h"
#include "ui/textbox.h"
#include "ui/twips.h"
#include "ui/windowevents.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <utility>

namespace vantile {

namespace {

constexpr double ClientWidth = 3945;
// The collapsed height ends between the grid and the save/load area. The last row starts at 480 +
// 4 * 360 = 1920 and is 375 high, so it ends at 2295, while the dividing line lies at 2520. Moving
// either part means checking this value again.
constexpr double CollapsedHeight = 2430;
constexpr double ExpandedHeight = 5400;
constexpr double GridTop = 480;
constexpr double RowPitch = 360;

const QColor WindowColor(192, 192, 192);

// Cell names for assistive technology, numbered by the table row shown (1 for row 0).
QString NameCellName(int row) { return QStringLiteral("点の名前 %1").arg(row + 1); }
QString XCellName(int row) { return QStringLiteral("横軸の座標 %1").arg(row + 1); }
QString YCellName(int row) { return QStringLiteral("縦軸の座標 %1").arg(row + 1); }

// The index is the screen row, 0 to 4. It also replaces %1 in objectName, so "Pname(%1)" with
// index 2 gives "Pname(2)", the form by which the cells can be looked up.
TextBox* MakeCell(QWidget* parent, int index, double left, double top, double width, bool border,
                  const QString& objectName, const QString& accessibleName)
{
    TextBox* cell = MakeTextBox(parent, left, top, width, 375, accessibleName, index);
    cell->SetBorder(border);
    cell->setObjectName(objectName.arg(index));
    return cell;
}

} // namespace

Form2::Form2(PointTable& table, CompositionGuard* guard, Folder folder, QWidget* parent)
    : QMainWindow(parent), m_table(table), m_folder(std::move(folder))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("点の座標データ"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form2Client"));
    SetBackColor(client, WindowColor);
    setCentralWidget(client);

    m_tracker = new FocusTracker(this, guard);
    BuildGrid(client);
    BuildSaveLoadArea(client);
    BuildMenu();
    SetTabOrder();
    SetFixedClientSize(this, ClientWidth, CollapsedHeight);

    Form_Load();
    m_pname[0]->setFocus();
}

int Form2::ScrollValue() const
{
    return m_vscroll1->value();
}

// QScrollBar bounds the value to its range and signals only a real change, so setting the value it
// already has refills nothing.
void Form2::SetScrollValue(int value)
{
    m_vscroll1->setValue(value);
}

// A row outside 0..4 throws std::out_of_range from at(). The null return is reached only by a
// column value that is none of the three.
TextBox* Form2::Cell(CellRef cell) const
{
    switch (cell.column) {
    case CellColumn::Name:
        return m_pname.at(cell.row);
    case CellColumn::X:
        return m_xbar.at(cell.row);
    case CellColumn::Y:
        return m_ybar.at(cell.row);
    }
    return nullptr;
}

// Compares pointers only, so the widget is never dereferenced. Once the grid is built, null
// matches no cell and gives an empty result.
std::optional<CellRef> Form2::CellOf(const QWidget* widget) const
{
    for (int r = 0; r < VisibleRows; ++r) {
        if (widget == m_pname[r])
            return CellRef{CellColumn::Name, r};
        if (widget == m_xbar[r])
            return CellRef{CellColumn::X, r};
        if (widget == m_ybar[r])
            return CellRef{CellColumn::Y, r};
    }
    return std::nullopt;
}

void Form2::LoadFill(int firstRow)
{
    // Each number once more through the cells' reading rule: an x never set shows "0",
    // and a y is shown in double-precision digits.
    Fill(firstRow, ReparsedText);
}

bool Form2::event(QEvent* event)
{
    // The page beside the program took a file in or deleted one: the list shows it so.
    if (event->type() == FolderChangedEvent()) {
        ListFiles();
        return true;
    }
    return QMainWindow::event(event);
}

void Form2::changeEvent(QEvent* event)
{
    // Another window of the program took over: what was typed is what the user
    // expects to see plotted there.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        CommitUncommitted();
    QMainWindow::changeEvent(event);
}

// Form_Unload gives its answer through cancel. It sets it to false in every case, so it never asks
// for the window to stay open.
void Form2::closeEvent(QCloseEvent* event)
{
    RunUnload(event, [this](bool& cancel) { Form_Unload(cancel); });
}

void Form2::Form_Load()
{
    // The table outlives this window: reopening it must not drop the rows in use
    // from the next plot or save. Only a LastRow never set becomes 0.
    if (!m_table.LastRow()) {
        [[maybe_unused]] const bool set = m_table.SetLastRow(0);
    }
    LoadFill(0);
}

// Stores the pending text before hiding, while the cell and the scroll value still say which table
// row it belongs to. The window is deleted on close, and its cells go with it.
void Form2::Form_Unload(bool& cancel)
{
    CommitUncommitted();
    hide();
    cancel = false;
}

// With the scroll value at 37 the cells show table rows 37 to 41 and are named 38 to 42. Numbers
// are written by ScrollFill's rule here, not by the one used at start and after a load.
void Form2::VScroll1_Change()
{
    ScrollFill(ScrollValue());
    NameCells(ScrollValue());
}

// The table and the cells are cleared separately, because ClearCells touches only the boxes. The
// scroll value stays where it was.
void Form2::menu1_Click()
{
    m_table.ClearRows();
    ClearCells();
}

void Form2::menu2_Click()
{
    // The action is checkable, so the mark has already been toggled: set means expand.
    const bool expand = m_menu2->isChecked();
    // Nothing is shown or hidden here: the save/load controls lie below the collapsed height and
    // are simply cut off by the smaller window.
    SetFixedClientSize(this, ClientWidth, expand ? ExpandedHeight : CollapsedHeight);
}

// Stores the cell whether or not it was edited, unlike CommitUncommitted, which first asks for
// typed text. The index is the screen row; Commit adds the scroll value.
void Form2::Pname_LostFocus(int index)
{
    Commit({CellColumn::Name, index});
}

void Form2::Xbar_LostFocus(int index)
{
    Commit({CellColumn::X, index});
}

void Form2::Ybar_LostFocus(int index)
{
    Commit({CellColumn::Y, index});
}

// EnterPlan works out the steps from the cell, the scroll value and the character. They take
// effect only when RunPlan carries them out, and the same holds for the other key handlers.
void Form2::Pname_KeyPress(int index, int charCode)
{
    RunPlan(EnterPlan({CellColumn::Name, index}, ScrollValue(), charCode));
}

void Form2::Xbar_KeyPress(int index, int charCode)
{
    RunPlan(EnterPlan({CellColumn::X, index}, ScrollValue(), charCode));
}

void Form2::Ybar_KeyPress(int index, int charCode)
{
    RunPlan(EnterPlan({CellColumn::Y, index}, ScrollValue(), charCode));
}

// Arrow keys are planned for the two number columns only; the name cells have no KeyDown
// connection.
void Form2::Xbar_KeyDown(int index, int keyCode, Qt::KeyboardModifiers)
{
    RunPlan(ArrowPlan({CellColumn::X, index}, ScrollValue(), keyCode));
}

void Form2::Ybar_KeyDown(int index, int keyCode, Qt::KeyboardModifiers)
{
    RunPlan(ArrowPlan({CellColumn::Y, index}, ScrollValue(), keyCode));
}

void Form2::Command1_Click()
{
    const QString dataName = m_text1->text();
    // The writer checks everything before touching the disk and says what it kept. After a
    // load, the data name it gave names the file it read, whatever twin shows that name too.
    const FileResult written = m_loaded && dataName == m_loadedDataName
        ? WritePointFile(m_table, *m_loaded, m_folder)
        : WritePointFile(m_table, dataName, m_folder);
    if (!written.ok()) {
        MsgBox(this, written.error, MsgBoxExclamationOk, SaveFailedTitle());
        return;
    }
    // Saved once the storage that outlasts the program has the file: on a disk it has it
    // already; the browser's storage answers later, and the page takes no input meanwhile.
    KeepSavedFile(m_folder, dataName + QStringLiteral(".kq"), written,
                  [self = QPointer<Form2>(this), dataName](const FileResult& kept) {
                      if (self)
                          self->Saved(dataName, kept);
                  });
}

void Form2::Saved(const QString& dataName, const FileResult& kept)
{
    // A refused save has left the folder as it was, which the list shows again too.
    ListFiles();
    if (!kept.ok()) {
        MsgBox(this, kept.error, MsgBoxExclamationOk, SaveFailedTitle());
        return;
    }
    QString prompt = QStringLiteral("ファイル名「") + VisibleText(dataName) + QStringLiteral("」で、保存しました");
    // A save whose arrival on the disk the system could not confirm is still a save.
    if (!kept.note.isEmpty())
        prompt += u'\n' + kept.note;
    MsgBox(this, prompt, MsgBoxExclamationOk, QStringLiteral("保存完了！"));
}

// The list stays open until a load succeeds. Declining the question or failing to read leaves it
// there for another choice.
void Form2::Command2_Click()
{
    m_file1->show();
}

void Form2::File1_DblClick()
{
    const int index = m_file1->SelectedIndex();
    if (index < 0)
        return;
    // By the folder's own form of the name, so a name in code page 932 loads too.
    const FolderName file = m_file1->Entry(index);
    const QString& fileName = file.text;
    if (fileName.size() < 3)
        return;
    // The load goes on once the user has answered OK.
    MsgBox(this, QStringLiteral("ファイル") + VisibleText(fileName) + QStringLiteral("を読み出します"),
           MsgBoxQuestionOkCancel, QStringLiteral("ファイルの読み出し"),
           [self = QPointer<Form2>(this), file](int answer) {
               if (self && answer == MsgBoxOk)
                   self->Load(file);
           });
}

void Form2::Load(const FolderName& file)
{
    const QString& fileName = file.text;
    // The reader changes the table only once the whole file is read and checked, so a
    // bad file costs neither the table nor the data name; its clear is the table's part
    // of the clear command.
    if (const FileResult read = ReadPointFile(m_table, file, m_folder); !read.ok()) {
        MsgBox(this, read.error, MsgBoxExclamationOk, LoadFailedTitle());
        return;
    }
    m_text1->SetText(fileName.left(fileName.size() - 3));
    m_loaded = file;
    m_loadedDataName = m_text1->text();
    ClearCells();
    LoadFill(ScrollValue());
    m_file1->hide();
}

// Creates the cells, their brackets and the scroll bar. One slot serves the five boxes of a
// column, and its index argument tells which screen row raised the signal.
void Form2::BuildGrid(QWidget* client)
{
    m_label1 = MakeLabel(client, QStringLiteral("点の名前"), 120, 120, 735, 255, CaptionWhite);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label17 = MakeLabel(client, QStringLiteral("横軸の座標"), 960, 120, 975, 255, CaptionWhite);
    m_label17->setObjectName(QStringLiteral("Label17"));
    m_label18 = MakeLabel(client, QStringLiteral("縦軸の座標"), 2280, 120, 975, 255, CaptionWhite);
    m_label18->setObjectName(QStringLiteral("Label18"));

    const QFont punctuation = JapaneseFont(18, true);
    for (int r = 0; r < VisibleRows; ++r) {
        // Gives 480, 840, 1200, 1560 and 1920. The pitch of 360 is less than the cell height of
        // 375, so neighbouring rows overlap by 15.
        const double top = GridTop + RowPitch * r;
        m_pname[r] = MakeCell(client, r, 120, top, 735, true, QStringLiteral("Pname(%1)"),
                              NameCellName(r));
        m_xbar[r] = MakeCell(client, r, 960, top, 1095, false, QStringLiteral("Xbar(%1)"),
                             XCellName(r));
        m_ybar[r] = MakeCell(client, r, 2160, top, 1215, false, QStringLiteral("Ybar(%1)"),
                             YCellName(r));

        m_openParen[r] = MakeLabel(client, QStringLiteral("("), 840, top, 135, 360, CaptionWhite);
        m_comma[r] = MakeLabel(client, QStringLiteral(","), 2040, top, 225, 360, CaptionWhite);
        m_closeParen[r] = MakeLabel(client, QStringLiteral(")"), 3360, top, 255, 375, CaptionWhite);
        // The labels are numbered column by column: row 0 gets Label2, Label7 and Label12, row 4
        // gets Label6, Label11 and Label16.
        m_openParen[r]->setObjectName(QStringLiteral("Label%1").arg(2 + r));
        m_comma[r]->setObjectName(QStringLiteral("Label%1").arg(7 + r));
        m_closeParen[r]->setObjectName(QStringLiteral("Label%1").arg(12 + r));
        for (Label* label : {m_openParen[r], m_comma[r], m_closeParen[r]})
            label->setFont(punctuation);
        m_openParen[r]->SetAutoSize(true);
        m_comma[r]->SetAutoSize(true);
        // The cells overlap the brackets' boxes; keep the typed text on top.
        m_pname[r]->raise();
        m_xbar[r]->raise();
        m_ybar[r]->raise();

        connect(m_pname[r], &TextBox::LostFocus, this, &Form2::Pname_LostFocus);
        connect(m_xbar[r], &TextBox::LostFocus, this, &Form2::Xbar_LostFocus);
        connect(m_ybar[r], &TextBox::LostFocus, this, &Form2::Ybar_LostFocus);
        connect(m_pname[r], &TextBox::KeyPress, this, &Form2::Pname_KeyPress);
        connect(m_xbar[r], &TextBox::KeyPress, this, &Form2::Xbar_KeyPress);
        connect(m_ybar[r], &TextBox::KeyPress, this, &Form2::Ybar_KeyPress);
        connect(m_xbar[r], &TextBox::KeyDown, this, &Form2::Xbar_KeyDown);
        connect(m_ybar[r], &TextBox::KeyDown, this, &Form2::Ybar_KeyDown);
    }

    // Starts at 480 and is 1815 high, so it ends at 2295, level with the bottom of the last cell
    // row.
    m_vscroll1 = MakeVScrollBar(client, 3600, 480, 255, 1815, 0, MaxScrollValue, 1, 5);
    m_vscroll1->setObjectName(QStringLiteral("VScroll1"));
    m_vscroll1->setAccessibleName(QStringLiteral("表示する行の位置"));
    // Clicking the bar takes the focus first, so a cell being edited is stored
    // into the row it showed before the view moves.
    m_vscroll1->setFocusPolicy(Qt::StrongFocus);
    m_vscroll1->setValue(0);
    connect(m_vscroll1, &QScrollBar::valueChanged, this, &Form2::VScroll1_Change);
}

void Form2::BuildSaveLoadArea(QWidget* client)
{
    m_line1 = new StaticLine(client, QPointF(120, 2520), QPointF(3840, 2520), 2);
    m_line1->setObjectName(QStringLiteral("Line1"));

    m_label20 = MakeWrappedLabel(client,
                                 QStringLiteral("点の座標データを保存する時、名前を入れて、\u3000\u3000"
                                                "「保存する」ボタンを押してください。"
                                                "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
                                                "また、読み出す時は、「読み出す」ボタンを押し、"
                                                "右のリストから選択してください"),
                                 120, 2640, 3735, 855, HeadingGrey);
    m_label20->setObjectName(QStringLiteral("Label20"));

    m_label19 = MakeLabel(client, QStringLiteral("保存するデータの名前"), 120, 3600, 1815, 255,
                          HeadingGrey);
    m_label19->setObjectName(QStringLiteral("Label19"));

    m_text1 = new TextBox(client);
    m_text1->setObjectName(QStringLiteral("Text1"));
    PlaceTwips(m_text1, 2040, 3600, 1215, 270);
    m_text1->setText(QStringLiteral("point"));
    m_text1->setAccessibleName(QStringLiteral("保存するデータの名前"));
    m_label19->setBuddy(m_text1);

    m_command1 = MakeButton(client, QStringLiteral("データを保存する"), 240, 4080, 1575, 495);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setAccessibleName(m_command1->text());
    m_command2 = MakeButton(client, QStringLiteral("データを読み出す"), 240, 4800, 1575, 495);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setAccessibleName(m_command2->text());

    m_file1 = new FileListBox(client);
    m_file1->setObjectName(QStringLiteral("File1"));
    ListFiles();
    PlaceTwips(m_file1, 2040, 4080, 1815, 1170);
    m_file1->setAccessibleName(QStringLiteral("読み出すファイルの一覧"));
    m_file1->hide();

    connect(m_command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(m_file1, &FileListBox::DblClick, this, &Form2::File1_DblClick);
}

void Form2::BuildMenu()
{
    m_menu = menuBar()->addMenu(QStringLiteral("メニュー"));
    m_menu->setObjectName(QStringLiteral("menu"));
    m_menu1 = m_menu->addAction(QStringLiteral("座標データのクリア"));
    m_menu1->setObjectName(QStringLiteral("menu1"));
    m_menu2 = m_menu->addAction(QStringLiteral("データのセーブ・ロード"));
    m_menu2->setObjectName(QStringLiteral("menu2"));
    m_menu2->setCheckable(true);
    // Must agree with the collapsed size the constructor sets, since menu2_Click derives the
    // height from this mark alone.
    m_menu2->setChecked(false);
    connect(m_menu1, &QAction::triggered, this, &Form2::menu1_Click);
    connect(m_menu2, &QAction::triggered, this, &Form2::menu2_Click);
}

// Tab goes down the five names, then to the first x and first y, then through the remaining x
// cells and the remaining y cells, and last to the scroll bar, buttons, data name and file list.
void Form2::SetTabOrder()
{
    std::vector<QWidget*> order(m_pname.begin(), m_pname.end());
    order.push_back(m_xbar[0]);
    order.push_back(m_ybar[0]);
    order.insert(order.end(), m_xbar.begin() + 1, m_xbar.end());
    order.insert(order.end(), m_ybar.begin() + 1, m_ybar.end());
    for (QWidget* widget : {static_cast<QWidget*>(m_vscroll1), static_cast<QWidget*>(m_command1),
                            static_cast<QWidget*>(m_command2), static_cast<QWidget*>(m_text1),
                            static_cast<QWidget*>(m_file1)})
        order.push_back(widget);
    // The pairs are linked from front to back, because setTabOrder places its second widget right
    // after its first; another order could undo links already made.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form2::ScrollFill(int firstRow)
{
    // Each number's own text: an x never set shows empty, and a y in single precision,
    // in exponent form where that is its text.
    Fill(firstRow, NumberText);
}

// When the table returns no row, the cells keep their present text. An x is wrapped by Tagged
// first, while a y is passed on as it is.
void Form2::Fill(int firstRow, QString (*numberText)(const TaggedNumber&))
{
    for (int r = 0; r < VisibleRows; ++r) {
        const std::optional<PointRow> row = m_table.Row(firstRow + r);
        if (!row)
            continue;
        m_pname[r]->SetText(row->name);
        m_xbar[r]->SetText(numberText(Tagged(row->x)));
        m_ybar[r]->SetText(numberText(row->y));
    }
}

// Names count from 1 and table rows from 0, so firstRow 37 names the top cells with 38.
void Form2::NameCells(int firstRow)
{
    for (int r = 0; r < VisibleRows; ++r) {
        m_pname[r]->setAccessibleName(NameCellName(firstRow + r));
        m_xbar[r]->setAccessibleName(XCellName(firstRow + r));
        m_ybar[r]->setAccessibleName(YCellName(firstRow + r));
    }
}

void Form2::ClearCells()
{
    for (int r = 0; r < VisibleRows; ++r) {
        m_pname[r]->setText(QString());
        m_xbar[r]->setText(QString());
        m_ybar[r]->setText(QString());
    }
}

void Form2::ListFiles()
{
    // Regular files of this folder only: a link may lead out of it, and a FIFO or a device
    // would block the read. Names starting with a dot (".kq") are listed too.
    m_file1->SetListing(m_folder.List(QStringLiteral("*.kq")));
}

void Form2::MoveToCell(CellRef cell)
{
    TextBox* target = Cell(cell);
    target->SelectWholeText();
    m_tracker->MoveFocus(target);
}

// Commit must come before the scroll, because it finds the table row from the current scroll
// value. With scroll value 10, screen row 4 is stored in table row 14; after a scroll to 11 the
// same box would already show row 15 and the typed text would be gone.
void Form2::RunPlan(const NavPlan& plan)
{
    if (plan.commitFirst)
        Commit(*plan.commitFirst);
    if (plan.scrollTo)
        SetScrollValue(*plan.scrollTo);
    if (plan.moveTo)
        MoveToCell(*plan.moveTo);
}

void Form2::Commit(CellRef cell)
{
    TextBox* box = Cell(cell);
    // A refused number (beyond the range) keeps its text and stays "typed".
    if (CommitCell(m_table, cell.column, ScrollValue() + cell.row, box->text()) ||
        cell.column == CellColumn::Name)
        box->setModified(false);
}

// Does nothing when the tracked widget is not a cell. Since Commit clears the typed mark, text
// stored at a window switch is not stored again at close, but a refused number is tried again.
void Form2::CommitUncommitted()
{
    const std::optional<CellRef> cell = CellOf(m_tracker->Current());
    if (cell && Cell(*cell)->isModified())
        Commit(*cell);
}

} // namespace vantile
