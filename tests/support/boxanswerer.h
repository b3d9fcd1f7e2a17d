#pragma once

// Tests answer the program's real modal message boxes; the program has no hook for them.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace vantile::test {

/// What a message box showed.
struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    /// The button captions in the order shown.
    QStringList captions;
};

/// Answers every real modal message box that appears while it lives, recording each. It
/// polls every 10 ms until a QMessageBox is the active modal widget, then presses answer,
/// or OK where the box has no such button; QMessageBox::NoButton closes the box instead.
/// Answering all of them keeps an unexpected box from hanging the test.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::Poll);
        m_timer.start(10);
    }

    const QList<SeenBox>& Boxes() const { return m_boxes; }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        SeenBox seen{box->text(), box->windowTitle(), box->icon(), box->standardButtons(), {}};
        for (const QAbstractButton* button : box->buttons())
            seen.captions.append(button->text());
        m_boxes.append(seen);
        QAbstractButton* button = m_answer == QMessageBox::NoButton ? nullptr : box->button(m_answer);
        if (!button && m_answer != QMessageBox::NoButton)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QList<SeenBox> m_boxes;
};

/// Where message boxes answer later (the browser's, whose boxes never wait), waits until
/// `expected` boxes have been answered and a while longer, so that one box too many is
/// answered too. Elsewhere a box waits for its answer, so every box an input asked for has
/// been answered once that input returns, and this waits for nothing.
inline void SettleBoxes(const BoxAnswerer& answerer, int expected)
{
#ifdef Q_OS_WASM
    QTRY_VERIFY(answerer.Boxes().size() >= expected);
    QTest::qWait(100);
#else
    Q_UNUSED(answerer);
    Q_UNUSED(expected);
#endif
}

} // namespace vantile::test
