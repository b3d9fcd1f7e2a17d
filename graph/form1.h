#pragma once

#include "graphview.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>

class QAction;
class QButtonGroup;
class QCloseEvent;
class QMenu;
class QPushButton;

namespace vantile {

class CompositionGuard;
class FocusTracker;
class Form2;
class Label;
class LabelArray;
class OptionButton;
class Paper;
class PointTable;
class TextBox;

/// The main window: the graph paper, its commands and the menu.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    /// Number of point labels after the origin label: rows 0..99 have one each.
    static constexpr int PointLabelCount = 100;

    /// Creates the window and runs its load step; the caller shows it. The guard keeps the
    /// input method's compositions in the boxes of this window and of the point table window;
    /// without one they are plain line edits.
    explicit Form1(PointTable& table, CompositionGuard* guard = nullptr,
                   QWidget* parent = nullptr);
    ~Form1() override;

    const GraphView& View() const { return m_view; }

    Paper* Picture1() const { return m_picture1; }
    /// Member k of the label array (0 is the origin label), or nullptr; a point label is
    /// created on its first use.
    Label* PointLabel(int index);
    LabelArray* PointLabels() const { return m_pointLabel; }
    Label* Popuplabel() const { return m_popuplabel; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command3() const { return m_command3; }
    QPushButton* Command4() const { return m_command4; }
    QPushButton* Command5() const { return m_command5; }
    Label* Label1() const { return m_label1; }
    Label* Label2() const { return m_label2; }
    Label* Label3() const { return m_label3; }
    Label* Label4() const { return m_label4; }
    Label* Label5() const { return m_label5; }
    Label* Label6() const { return m_label6; }
    OptionButton* Option1() const { return m_option1; }
    OptionButton* Option2() const { return m_option2; }
    TextBox* Text1() const { return m_text1; }
    TextBox* Text2() const { return m_text2; }
    QMenu* Nemu() const { return m_nemu; }
    QAction* Menu1() const { return m_menu1; }
    QAction* MenuEnd() const { return m_menuend; }
    FocusTracker* Tracker() const { return m_tracker; }
    /// The point table window while it exists.
    Form2* PointTableWindow() const;
    /// The unit names dialog while it exists.
    QWidget* UnitNamesDialog() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    /// The first paint of the client area: the point labels are made right after it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();               // view defaults, "1.0" in both boxes, labels 1..100, moved
    void Form_Unload(bool& cancel); // the close box: quits, never cancels
    void Command1_Click();          // 軸を書く: paper cleared, axes and origin label drawn
    void Command2_Click();          // 目盛りを書く: grid lines at the tick spacing, added
    void Command3_Click();          // 拡大する: the next grid spacing, axes and grid redrawn
    void Command4_Click();          // 点の設定: the point table window, created if need be
    void Command5_Click();          // 点を打つ: rows 0..LastRow as dots with their labels
    void Option1_Click();           // 表示: the labels of the rows in use shown
    void Option2_Click();           // 消去: the labels of the rows in use hidden
    void Picture1_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x,
                            float y); // the origin moved there, axes and grid redrawn
    void Picture1_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, float x,
                            float y); // the pointer's place kept, the popup hidden
    void PointLabel_MouseMove(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                              float x, float y); // the popup of that row's coordinates
    void Text1_LostFocus(int index); // the horizontal scale from its per-tick text
    void Text2_LostFocus(int index); // the vertical scale from its per-tick text
    void menu1_Click();              // 各種設定: the unit names dialog, created if need be
    void menuend_Click();            // 終了: quits

    void BuildPaper(QWidget* client);
    void BuildCommands(QWidget* client);
    void BuildPerTickRow(QWidget* client);
    void BuildMenu();
    void SetTabOrder();
    /// Point labels 1..100 as copies of the origin label as it is at load.
    void LoadPointLabels();
    /// Sets the visibility of the labels of rows 0..LastRow (rows with a label only).
    void ShowPointLabels(bool visible);
    /// Closes the other windows, then this one, and ends the event loop.
    void Quit();
    /// Tells assistive technology what the paper shows: axes, grid and spacing, points.
    void DescribePaper();

    PointTable& m_table;
    CompositionGuard* m_guard;
    GraphView m_view;
    FocusTracker* m_tracker = nullptr;       // raises the boxes' lost focus
    Paper* m_picture1 = nullptr;             // the graph paper
    Label* m_popuplabel = nullptr;           // a point's coordinates, under the pointer
    LabelArray* m_pointLabel = nullptr;      // 0 the origin's, k the name of table row k - 1
    QPushButton* m_command1 = nullptr;       // 軸を書く
    QPushButton* m_command2 = nullptr;       // 目盛りを書く
    QPushButton* m_command3 = nullptr;       // 拡大する
    QPushButton* m_command4 = nullptr;       // 点の設定
    QPushButton* m_command5 = nullptr;       // 点を打つ
    Label* m_label1 = nullptr;               // 点の名前: heading of the two options
    QButtonGroup* m_optionGroup = nullptr;   // makes the two options one choice
    OptionButton* m_option1 = nullptr;       // 表示: point names shown
    OptionButton* m_option2 = nullptr;       // 消去: point names hidden, selected at start
    Label* m_label3 = nullptr;               // 一目盛り: heading of the per-tick row
    Label* m_label5 = nullptr;               // たて: names the box to its right
    TextBox* m_text2 = nullptr;              // data units one vertical tick stands for
    Label* m_label2 = nullptr;               // the vertical unit name, set by the dialog
    Label* m_label6 = nullptr;               // よこ: names the box to its right
    TextBox* m_text1 = nullptr;              // data units one horizontal tick stands for
    Label* m_label4 = nullptr;               // the horizontal unit name, set by the dialog
    QMenu* m_nemu = nullptr;                 // メニュー
    QAction* m_menu1 = nullptr;              // 各種設定
    QAction* m_menuend = nullptr;            // 終了
    QPointer<Form2> m_form2;                 // the point table window while it exists
    // What the paper shows since its last clear, for its description.
    bool m_axesDrawn = false;
    bool m_gridDrawn = false;
    /// The places of the dots, one key each (DotKey in form1.cpp).
    std::unordered_set<std::uint64_t> m_dots;
    /// Each row's dot among them (rows 0..100), NoDot for none: no coordinates give these bits.
    static constexpr std::uint64_t NoDot = ~std::uint64_t(0);
    std::array<std::uint64_t, PointLabelCount + 1> m_rowDots;
    /// What the paper's description was last built from.
    struct DescribedState {
        bool axes;
        bool grid;
        std::int16_t tickX;
        std::int16_t tickY;
        std::size_t dots;
        bool operator==(const DescribedState&) const = default;
    };
    std::optional<DescribedState> m_described;
    QPointer<QWidget> m_form3; // the unit names dialog while it exists
    QWidget* m_client = nullptr;   // watched for its first paint
};

} // namespace vantile
