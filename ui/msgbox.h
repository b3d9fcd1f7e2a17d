#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vantile {

/// Style values of the message box.
enum MsgBoxStyle : int {
    MsgBoxExclamationOk = 48,   ///< exclamation icon, OK
    MsgBoxQuestionOkCancel = 33 ///< question icon, OK and Cancel
};
inline constexpr int MsgBoxOk = 1;
inline constexpr int MsgBoxCancel = 2;

/// The answer of a message box: 1 for OK, 2 for Cancel.
using MsgBoxAnswered = std::function<void(int answer)>;

/// A modal message box; `answered` gets 1 for OK, 2 for Cancel, after the activation has
/// gone back to parent's window. On a desktop the box runs its own event loop and
/// `answered` runs before MsgBox returns, as a modal box's caller expects. Where a handler
/// cannot wait (in the browser, see SetMsgBoxWaits), MsgBox returns at once with the box
/// open and modal to the whole program, and `answered` runs when the user answers; the
/// caller puts every step after the box into `answered`. Either way no other window of the
/// program takes input while the box is open.
void MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title,
            MsgBoxAnswered answered = {});

/// Whether MsgBox waits for the answer or returns with the box open: by default it waits,
/// except in the browser.
void SetMsgBoxWaits(bool waits);

} // namespace vantile
