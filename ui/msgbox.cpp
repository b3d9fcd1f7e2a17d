#include "msgbox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace vantile {

namespace {

// A handler in the browser runs inside the browser's event, which must return before the
// page can show anything: there no box waits.
#ifdef Q_OS_WASM
bool g_waits = false;
#else
bool g_waits = true;
#endif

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

QMessageBox* MakeBox(QWidget* parent, const QString& prompt, int style, const QString& title)
{
    const bool withCancel = (style & 0x0F) == 1;
    auto* box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("MsgBox"));
    box->setIcon(IconFor(style));
    box->setWindowTitle(title);
    // Prompts carry file names and typed text: never read them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(prompt);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    QPushButton* cancel = withCancel ? box->addButton(QMessageBox::Cancel) : nullptr;
    // The captions a Japanese desktop shows, whatever translations are installed.
    ok->setText(QStringLiteral("OK"));
    if (cancel)
        cancel->setText(QStringLiteral("キャンセル"));
    box->setDefaultButton(ok);
    box->setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : ok);
    return box;
}

// Closing the box counts as Cancel where there is one; an OK-only box has no other answer.
int AnswerOf(const QMessageBox& box)
{
    const QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    return box.clickedButton() == box.button(QMessageBox::Ok) || !cancel ? MsgBoxOk : MsgBoxCancel;
}

void Answer(const QPointer<QWidget>& owner, int answer, const MsgBoxAnswered& answered)
{
    // Without a window manager nothing gives the activation back to the owner.
    if (owner)
        owner->window()->activateWindow();
    if (answered)
        answered(answer);
}

} // namespace

void MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title, MsgBoxAnswered answered)
{
    QPointer<QWidget> owner(parent);
    QMessageBox* box = MakeBox(parent, prompt, style, title);
    if (g_waits) {
        box->exec();
        const int answer = AnswerOf(*box);
        delete box;
        Answer(owner, answer, answered);
        return;
    }
    // Modal to every window of the program, as the waiting box is; it goes once answered,
    // and with its owner's window should that go first (then nobody is left to answer).
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, owner, answered = std::move(answered)](int) {
        Answer(owner, AnswerOf(*box), answered);
    });
    box->show();
    // Where the platform activates no new window by itself (the browser's), the keys go to
    // the box, as to a waiting one.
    box->activateWindow();
}

void SetMsgBoxWaits(bool waits)
{
    g_waits = waits;
}

} // namespace vantile
