/*
 * Answers a modal message box from inside the box's own exec() loop: a timer started beforehand
 * keeps firing there, and the poll that finds the box copies what it shows, then ends it.
 */
#include "msgboxanswerer.h"

#include "msgbox.h"

#include <QAbstractButton>
#include <QApplication>

namespace vantile {

MsgBoxAnswerer::MsgBoxAnswerer(int answer, QObject* parent)
    : QObject(parent), m_answer(answer)
{
    connect(&m_timer, &QTimer::timeout, this, &MsgBoxAnswerer::Poll);
    m_timer.start(10);
}

void MsgBoxAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // One answer per object: with the timer stopped, a later box stays open.
    m_timer.stop();
    m_answered = true;
    m_prompt = box->text();
    m_title = box->windowTitle();
    m_icon = box->icon();
    m_buttons.clear();
    for (QAbstractButton* button : box->buttons())
        m_buttons.append(button->text());
    // Cancel asked of an OK-only box falls through to reject(), and MsgBox then returns 1.
    if (m_answer == MsgBoxOk && box->button(QMessageBox::Ok))
        box->button(QMessageBox::Ok)->click();
    else if (m_answer == MsgBoxCancel && box->button(QMessageBox::Cancel))
        box->button(QMessageBox::Cancel)->click();
    else
        box->reject();
}

} // namespace vantile
