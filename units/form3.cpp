/*
 * Shows a small dialog in which two unit names are typed, and writes them into two captions that
 * belong to another window. The constructor depends on its order: the controls are built first,
 * because the tab order and the first focus use the pointers set there. Enter in the first box
 * leads to the second, and Enter there runs the same handler as the OK button. Both buttons merely
 * hide the dialog, so the typed text, even after Cancel, is still in the boxes if it is shown
 * again.
 */
#include "form3.h"

#include "ui/controls.h"
#include "ui/keycodes.h"
#include "ui/label.h"
#include "ui/textbox.h"
#include "ui/twips.h"

#include <QPushButton>

namespace vantile {

namespace {

// In twips: at 15 twips per pixel the client area comes to 167 by 272 pixels.
constexpr double ClientWidth = 2505;
constexpr double ClientHeight = 4080;

/// Writes a unit name into a caption of the main window, if that window still exists.
void CopyInto(Label* caption, const QString& text)
{
    if (caption)
        caption->SetCaption(text);
}

} // namespace

Form3::Form3(Label* verticalUnit, Label* horizontalUnit, QWidget* parent)
    : DialogWindow(parent), m_verticalUnit(verticalUnit), m_horizontalUnit(horizontalUnit)
{
    // Acts on an accepted close, not on hide().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("各種設定"));
    // An ordinary frame: the user may resize it, the controls stay where they are.
    resize(TwipsToPixels(ClientWidth), TwipsToPixels(ClientHeight));

    BuildControls();
    SetTabOrder();
    m_text1->setFocus();
}

void Form3::Command1_Click()
{
    CopyInto(m_verticalUnit, m_text1->text());
    CopyInto(m_horizontalUnit, m_text2->text());
    hide();
}

void Form3::Command2_Click()
{
    hide();
}

void Form3::Text1_KeyPress(int key)
{
    if (key == CharCodeEnter)
        m_text2->setFocus(Qt::OtherFocusReason);
}

void Form3::Text2_KeyPress(int key)
{
    // Runs inside the box's keyPressEvent, which goes on to the line edit's own handling
    // afterwards; by then the dialog is hidden but not destroyed.
    if (key == CharCodeEnter)
        Command1_Click();
}

void Form3::BuildControls()
{
    m_label3 = MakeWrappedLabel(this,
                                QStringLiteral("縦軸、横軸の単位の読みを変更します"
                                               "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
                                               "下のボックスに読みを入れてＯＫボタンを押してください"),
                                120, 240, 2175, 855, HeadingGrey);
    m_label3->setObjectName(QStringLiteral("Label3"));

    const QFont headFont = JapaneseFont(12, false);
    m_label1 = MakeLabel(this, QStringLiteral("●縦軸の単位"), 120, 1320, 1455, 255, CaptionWhite);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setFont(headFont);
    m_text1 = MakeTextBox(this, 240, 1680, 2055, 375, QStringLiteral("縦軸の単位"));
    m_text1->setObjectName(QStringLiteral("Text1"));

    m_label2 = MakeLabel(this, QStringLiteral("●横軸の単位"), 120, 2400, 1455, 255, CaptionWhite);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setFont(headFont);
    m_text2 = MakeTextBox(this, 240, 2760, 2055, 375, QStringLiteral("横軸の単位"));
    m_text2->setObjectName(QStringLiteral("Text2"));

    m_command1 = MakeButton(this, QStringLiteral("OK"), 120, 3480, 975, 495);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2 = MakeButton(this, QStringLiteral("Cancel"), 1440, 3480, 975, 495);
    m_command2->setObjectName(QStringLiteral("Command2"));

    connect(m_command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    // Each box has its own connection, so the control index is dropped.
    connect(m_text1, &TextBox::KeyPress, this, [this](int, int key) { Text1_KeyPress(key); });
    connect(m_text2, &TextBox::KeyPress, this, [this](int, int key) { Text2_KeyPress(key); });
}

void Form3::SetTabOrder()
{
    // Each call puts the second widget right after the first, so the pairs must follow the chain
    // from front to back.
    QWidget::setTabOrder(m_text1, m_text2);
    QWidget::setTabOrder(m_text2, m_command1);
    QWidget::setTabOrder(m_command1, m_command2);
}

} // namespace vantile
