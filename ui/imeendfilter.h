#pragma once

#include <QObject>

namespace vantile {

class CompositionGuard;

/// Under Wine, keeps a commit that the X input method sends after it ended its composition.
///
/// Wine turns the X input method's preedit-done into WM_IME_ENDCOMPOSITION. Qt's Windows
/// input context answers that message by cancelling the composition (ImmNotifyIME with
/// CPS_CANCEL), and Wine passes the cancel on as a reset of the X input context, which
/// drops the commit still due: ibus ends every composition before it commits, fcitx5 now
/// and then. Under Wine the message is taken from Qt at each top-level window (Qt sends it
/// to no native event filter of the application), and only a composition still shown is
/// hidden, as Qt would; the commit then arrives as a composition of its own. Outside Wine
/// nothing changes.
class ImeEndFilter : public QObject {
    Q_OBJECT
public:
    explicit ImeEndFilter(CompositionGuard& guard);
    ~ImeEndFilter() override;

    /// Whether the program runs under Wine, where the filter acts.
    static bool UnderWine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vantile
