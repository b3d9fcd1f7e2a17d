#pragma once

#include "ui/dialogwindow.h"

#include <QPointer>

class QPushButton;

namespace vantile {

class Label;
class TextBox;

/// The unit names dialog: OK copies the two typed names into the main window's
/// unit captions. OK and Cancel only hide it; the close box discards it. Assistive
/// technology sees a dialog, yet Enter and Escape do only what its handlers give them.
class Form3 : public DialogWindow {
    Q_OBJECT
public:
    /// verticalUnit and horizontalUnit are the main window's two unit captions; the
    /// dialog only writes them, and copes with their being destroyed first.
    explicit Form3(Label* verticalUnit, Label* horizontalUnit, QWidget* parent = nullptr);

    TextBox* Text1() const { return m_text1; }
    TextBox* Text2() const { return m_text2; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    vantile::Label* Label1() const { return m_label1; }
    vantile::Label* Label2() const { return m_label2; }
    vantile::Label* Label3() const { return m_label3; }

private:
    void Command1_Click();        // OK: both names copied into the main window, hidden
    void Command2_Click();        // Cancel: hidden, nothing copied
    void Text1_KeyPress(int key); // Enter: on to Text2
    void Text2_KeyPress(int key); // Enter: OK

    void BuildControls();
    void SetTabOrder();

    QPointer<vantile::Label> m_verticalUnit;   // the main window's Label2
    QPointer<vantile::Label> m_horizontalUnit; // the main window's Label4
    vantile::Label* m_label3 = nullptr;        // the instructions
    vantile::Label* m_label1 = nullptr;        // ●縦軸の単位: names Text1
    TextBox* m_text1 = nullptr;                // the vertical unit name
    vantile::Label* m_label2 = nullptr;        // ●横軸の単位: names Text2
    TextBox* m_text2 = nullptr;                // the horizontal unit name
    QPushButton* m_command1 = nullptr;         // OK
    QPushButton* m_command2 = nullptr;         // Cancel
};

} // namespace vantile
