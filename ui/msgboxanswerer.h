#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace vantile {

/// For tests: answers the next real message box. It polls every 10 ms until a
/// QMessageBox is the active modal widget, records what it shows, then presses
/// OK (MsgBoxOk), Cancel (MsgBoxCancel) or closes the box (0). One per box.
class MsgBoxAnswerer : public QObject {
    Q_OBJECT
public:
    explicit MsgBoxAnswerer(int answer, QObject* parent = nullptr);

    bool Answered() const { return m_answered; }
    QString Prompt() const { return m_prompt; }
    QString Title() const { return m_title; }
    QMessageBox::Icon Icon() const { return m_icon; }
    /// Button captions in the order shown.
    QStringList Buttons() const { return m_buttons; }

private:
    void Poll();

    int m_answer;
    QTimer m_timer;
    bool m_answered = false;
    QString m_prompt;
    QString m_title;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QStringList m_buttons;
};

} // namespace vantile
