#pragma once

#include "cellrules.h"

#include "data/folder.h"
#include "data/numbertext.h"

#include <QMainWindow>

#include <array>
#include <optional>

class QAction;
class QCloseEvent;
class QEvent;
class QMenu;
class QPushButton;
class QScrollBar;

namespace vantile {

class CompositionGuard;
class FileListBox;
struct FileResult;
class FocusTracker;
class Label;
class PointTable;
class StaticLine;
class TextBox;

/// The point table window: five rows of the table at a time, with clear, save and load.
class Form2 : public QMainWindow {
    Q_OBJECT
public:
    /// Creates the window and runs its load step. Closing it with the close box deletes it.
    /// The guard keeps the input method's compositions in the cells; it may be null. The
    /// saves, the loads and the file list use `folder`, held open while the window lives.
    explicit Form2(PointTable& table, CompositionGuard* guard = nullptr,
                   Folder folder = Folder::Current(), QWidget* parent = nullptr);

    /// The scroll value v: screen row r shows table row v + r.
    int ScrollValue() const;
    /// Sets the scroll value; the scroll fill runs before this returns when it changes.
    void SetScrollValue(int value);
    /// Fills the fifteen cells from table rows first..first + 4 as the load step does.
    void LoadFill(int firstRow);

    TextBox* Pname(int row) const { return m_pname.at(row); }
    TextBox* Xbar(int row) const { return m_xbar.at(row); }
    TextBox* Ybar(int row) const { return m_ybar.at(row); }
    TextBox* Cell(CellRef cell) const;
    /// The cell that a widget is, if it is one of the fifteen.
    std::optional<CellRef> CellOf(const QWidget* widget) const;
    QScrollBar* VScroll1() const { return m_vscroll1; }
    TextBox* Text1() const { return m_text1; }
    FileListBox* File1() const { return m_file1; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QMenu* Menu() const { return m_menu; }
    QAction* Menu1() const { return m_menu1; }
    QAction* Menu2() const { return m_menu2; }
    FocusTracker* Tracker() const { return m_tracker; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();                             // LastRow 0 if never set, rows 0..4 filled
    void Form_Unload(bool& cancel);               // the close box: typed text stored, hidden
    void VScroll1_Change();                       // the scroll fill, the cells renamed
    void menu1_Click();                           // 座標データのクリア: table and cells cleared
    void menu2_Click();                           // データのセーブ・ロード: area shown or hidden
    void Pname_LostFocus(int index);              // the name stored into the row shown
    void Xbar_LostFocus(int index);               // the x stored into the row shown
    void Ybar_LostFocus(int index);               // the y stored into the row shown
    void Pname_KeyPress(int index, int charCode); // Enter: on to the x cell
    void Xbar_KeyPress(int index, int charCode);  // Enter: on to the y cell
    void Ybar_KeyPress(int index, int charCode);  // Enter: on to the next row's name
    void Xbar_KeyDown(int index, int keyCode, Qt::KeyboardModifiers shift); // Up, Down: x column
    void Ybar_KeyDown(int index, int keyCode, Qt::KeyboardModifiers shift); // Up, Down: y column
    void Command1_Click();                        // データを保存する: the table saved as Text1.kq
    void Command2_Click();                        // データを読み出す: the file list shown
    void File1_DblClick();                        // the chosen file read, once the user agrees
    /// The save's steps once the folder's storage has answered.
    void Saved(const QString& dataName, const FileResult& kept);
    /// The load's steps once the user has agreed.
    void Load(const FolderName& file);

    void BuildGrid(QWidget* client);
    void BuildSaveLoadArea(QWidget* client);
    void BuildMenu();
    void SetTabOrder();
    void ScrollFill(int firstRow);
    /// The two fills differ only in how the number cells are written: numberText.
    void Fill(int firstRow, QString (*numberText)(const TaggedNumber&));
    /// Names the cells after the table rows they show, so a screen reader says which row.
    void NameCells(int firstRow);
    void ClearCells();
    /// Lists the folder's point files anew in the file list.
    void ListFiles();
    /// Selects the cell's whole text, then moves the focus there through the tracker.
    void MoveToCell(CellRef cell);
    void RunPlan(const NavPlan& plan);
    /// Commits the cell into the row it shows at the current scroll value.
    void Commit(CellRef cell);
    /// On a window switch or close: commits the current cell only if it holds typed text.
    void CommitUncommitted();

    PointTable& m_table;
    Folder m_folder;                                // where the saves, the loads and the list go
    /// The file that the last load read, which a save writes again while the data name is
    /// the one that load gave: of two files that show the same name, that one.
    std::optional<FolderName> m_loaded;
    QString m_loadedDataName;
    FocusTracker* m_tracker = nullptr;              // raises the cells' lost focus
    std::array<TextBox*, VisibleRows> m_pname{};    // the names of the rows shown
    std::array<TextBox*, VisibleRows> m_xbar{};     // their x
    std::array<TextBox*, VisibleRows> m_ybar{};     // their y
    std::array<Label*, VisibleRows> m_openParen{};  // Label2..Label6
    std::array<Label*, VisibleRows> m_comma{};      // Label7..Label11
    std::array<Label*, VisibleRows> m_closeParen{}; // Label12..Label16
    Label* m_label1 = nullptr;                      // 点の名前: heading of the name column
    Label* m_label17 = nullptr;                     // 横軸の座標: heading of the x column
    Label* m_label18 = nullptr;                     // 縦軸の座標: heading of the y column
    QScrollBar* m_vscroll1 = nullptr;               // the first table row shown, 0..95
    StaticLine* m_line1 = nullptr;                  // tops the save/load area
    Label* m_label20 = nullptr;                     // how to save and load
    Label* m_label19 = nullptr;                     // 保存するデータの名前: names Text1
    TextBox* m_text1 = nullptr;                     // the data name, the file name less .kq
    QPushButton* m_command1 = nullptr;              // データを保存する
    QPushButton* m_command2 = nullptr;              // データを読み出す
    FileListBox* m_file1 = nullptr;                 // the .kq files here, shown by Command2
    QMenu* m_menu = nullptr;                        // メニュー
    QAction* m_menu1 = nullptr;                     // 座標データのクリア
    QAction* m_menu2 = nullptr;                     // データのセーブ・ロード, checked: expanded
};

} // namespace vantile
