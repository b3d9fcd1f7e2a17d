#pragma once

#include <QRadioButton>

namespace vantile {

/// An option button whose Click is raised once each time the user chooses it: by the
/// mouse, by the keyboard, or by assistive technology's toggle action, also when it is
/// the option already selected.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(const QString& caption, QWidget* parent = nullptr);

Q_SIGNALS:
    void Click();

private:
    void Pressed();
    void Toggled(bool checked);
    void Clicked();

    // A click that selects the option also toggles it first; it must not raise Click twice.
    bool m_toggledSincePress = false;
};

} // namespace vantile
