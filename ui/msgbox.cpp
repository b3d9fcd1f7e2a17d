#include "msgbox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace vantile {

namespace {

QMessageBox::Icon IconFor(int style)
{
    switch (style & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title)
{
    QPointer<QWidget> owner(parent);
    const bool withCancel = (style & 0x0F) == 1;
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setIcon(IconFor(style));
    box.setWindowTitle(title);
    // Prompts carry file names and typed text: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = withCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    // The captions a Japanese desktop shows, whatever translations are installed.
    ok->setText(QStringLiteral("OK"));
    if (cancel)
        cancel->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : ok);
    box.exec();
    // Closing the box counts as Cancel where there is one; an OK-only box has no other answer.
    const int answer = box.clickedButton() == ok || !cancel ? MsgBoxOk : MsgBoxCancel;
    // Without a window manager nothing gives the activation back to the owner.
    if (owner)
        owner->window()->activateWindow();
    return answer;
}

} // namespace vantile
