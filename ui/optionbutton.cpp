#include "optionbutton.h"

namespace vantile {

OptionButton::OptionButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent)
{
    connect(this, &QAbstractButton::pressed, this, &OptionButton::Pressed);
    connect(this, &QAbstractButton::toggled, this, &OptionButton::Toggled);
    connect(this, &QAbstractButton::clicked, this, &OptionButton::Clicked);
}

void OptionButton::Pressed()
{
    m_toggledSincePress = false;
}

void OptionButton::Toggled(bool checked)
{
    // Every click starts with a press; a toggle without one comes from elsewhere
    // (assistive technology, the program) and is a choice all the same.
    m_toggledSincePress = true;
    if (checked)
        Q_EMIT Click();
}

void OptionButton::Clicked()
{
    // Choosing the option already selected toggles nothing; the click alone reports it.
    if (!m_toggledSincePress)
        Q_EMIT Click();
    m_toggledSincePress = false;
}

} // namespace vantile
