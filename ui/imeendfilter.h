#pragma once

#include <QObject>

namespace vantile {

/// Under Wine, keeps a commit that the X input method sends after it ended its composition.
///
/// Wine turns the X input method's preedit-done into WM_IME_ENDCOMPOSITION. Qt's Windows
/// input context answers that message by cancelling the composition (ImmNotifyIME with
/// CPS_CANCEL), and Wine passes the cancel on as a reset of the X input context, which
/// drops the commit still due: ibus ends every composition before it commits, fcitx5 now
/// and then. So under Wine the message reaches Qt while the window's input context is held
/// back: Qt's cancel then reaches no input method, and the rest of Qt's answer (the shown
/// composition hidden, its context closed) is as always. The commit arrives as a
/// composition of its own. Qt sends the message to no native event filter of the
/// application, so each top-level window's procedure is taken over. Outside Wine nothing
/// is installed.
class ImeEndFilter : public QObject {
    Q_OBJECT
public:
    ImeEndFilter();

    /// Whether the program runs under Wine, where the filter acts.
    static bool UnderWine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vantile
