#include "accessible.h"

#include "optionbutton.h"
#include "staticline.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vantile {

namespace {

// Qt's own interface for a radio button turns the toggle action into toggle(), which
// the selected option of a group refuses: the choice would be lost. A click is what
// the mouse and the keyboard give, so the toggle action clicks.
class AccessibleOption : public QAccessibleWidget {
public:
    explicit AccessibleOption(OptionButton* option)
        : QAccessibleWidget(option, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Option()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Option()->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == toggleAction()) {
            if (widget()->isEnabled())
                Option()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    OptionButton* Option() const { return static_cast<OptionButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("vantile::OptionButton"))
        return new AccessibleOption(static_cast<OptionButton*>(widget));
    if (className == QLatin1String("vantile::StaticLine"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    // A plain QAccessibleWidget names a window after its title.
    if (className == QLatin1String("vantile::DialogWindow"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

DialogWindow::DialogWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    InstallAccessibleFactory();
}

} // namespace vantile
