#pragma once

#include "cellrules.h"

#include "data/numbertext.h"

#include <QMainWindow>

#include <array>

class QAction;
class QCloseEvent;
class QEvent;
class QMenu;
class QPushButton;
class QScrollBar;

namespace vantile {

class FileListBox;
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
    explicit Form2(PointTable& table, QWidget* parent = nullptr);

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
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload(bool& cancel);
    void VScroll1_Change();
    void menu1_Click();
    void menu2_Click();
    void Pname_LostFocus(int index);
    void Xbar_LostFocus(int index);
    void Ybar_LostFocus(int index);
    void Pname_KeyPress(int index, int charCode);
    void Xbar_KeyPress(int index, int charCode);
    void Ybar_KeyPress(int index, int charCode);
    void Xbar_KeyDown(int index, int keyCode, Qt::KeyboardModifiers shift);
    void Ybar_KeyDown(int index, int keyCode, Qt::KeyboardModifiers shift);
    void Command1_Click();
    void Command2_Click();
    void File1_DblClick();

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
    /// Selects the cell's whole text, then moves the focus there through the tracker.
    void MoveToCell(CellRef cell);
    void RunPlan(const NavPlan& plan);
    /// Commits the cell into the row it shows at the current scroll value.
    void Commit(CellRef cell);
    /// On a window switch or close: commits the current cell only if it holds typed text.
    void CommitUncommitted();

    PointTable& m_table;
    FocusTracker* m_tracker = nullptr;
    std::array<TextBox*, VisibleRows> m_pname{};
    std::array<TextBox*, VisibleRows> m_xbar{};
    std::array<TextBox*, VisibleRows> m_ybar{};
    std::array<Label*, VisibleRows> m_openParen{};  // Label2..Label6
    std::array<Label*, VisibleRows> m_comma{};      // Label7..Label11
    std::array<Label*, VisibleRows> m_closeParen{}; // Label12..Label16
    Label* m_label1 = nullptr;
    Label* m_label17 = nullptr;
    Label* m_label18 = nullptr;
    QScrollBar* m_vscroll1 = nullptr;
    StaticLine* m_line1 = nullptr;
    Label* m_label20 = nullptr;
    Label* m_label19 = nullptr;
    TextBox* m_text1 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    FileListBox* m_file1 = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_menu1 = nullptr;
    QAction* m_menu2 = nullptr;
};

} // namespace vantile
