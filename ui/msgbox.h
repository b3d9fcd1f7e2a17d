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

/// A modal message box; returns 1 for OK, 2 for Cancel. Reactivates parent's window afterwards.
int MsgBox(QWidget* parent, const QString& prompt, int style, const QString& title);

/// For tests: when set, MsgBox calls it instead of showing a box and returns its answer.
using MsgBoxHook = std::function<int(const QString& prompt, int style, const QString& title)>;
void SetMsgBoxHook(MsgBoxHook hook);

} // namespace vantile
