#pragma once

#include <QString>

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

} // namespace vantile
