/*
 * Gives assistive technology its view of the program's own controls through Qt's accessibility
 * interfaces. Factory picks an interface by class name, and InstallAccessibleFactory hands Factory
 * to Qt. The file list makes an entry interface for a row when one is first asked for, registers
 * it with Qt and remembers its id. An entry stores just the list and a row number, so its text,
 * place and state come from the list at the moment of the call.
 */
#include "accessible.h"

#include "filelistbox.h"
#include "optionbutton.h"
#include "staticline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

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
        // A name set on the widget wins; the option's own text stands in when there is none.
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
        // A disabled option offers no toggle. doAction tests this again, since the option may be
        // disabled after the names were read.
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == toggleAction()) {
            if (widget()->isEnabled())
                Option()->click();
            // The toggle ends here even when the option is disabled, so the base class never
            // handles it.
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    OptionButton* Option() const { return static_cast<OptionButton*>(widget()); }
};

// One entry of the file list. Its name is read from the list each time, so it follows a
// refresh; an entry beyond the list's end is no longer valid.
class AccessibleFileEntry : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleFileEntry(FileListBox* list, int row) : m_list(list), m_row(row) {}

    // The upper bound is the one tested here; child() refuses negative rows before it makes an
    // entry. With three items, row 2 is valid and row 3 is not.
    bool isValid() const override { return m_list && m_row < m_list->count(); }
    // No QObject stands behind an entry, so Qt cannot find or discard its interface through one;
    // the list registers and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && Item() ? Item()->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!Item())
            return {};
        // The item's rectangle is relative to the viewport, while callers expect screen
        // coordinates. With the viewport's corner at (100, 200), an item at (0, 40) is reported at
        // (100, 240).
        const QRect r = m_list->visualItemRect(Item());
        return r.translated(m_list->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QListWidgetItem* item = Item();
        if (!item)
            return s;
        s.selectable = true;
        s.selected = item->isSelected();
        s.focusable = true;
        s.focused = m_list->hasFocus() && m_list->currentRow() == m_row;
        s.invisible = !m_list->isVisible();
        // An entry scrolled out of view keeps its place among the children and is marked offscreen
        // instead.
        s.offscreen = !m_list->viewport()->rect().intersects(m_list->visualItemRect(item));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& action) override
    {
        QListWidgetItem* item = Item();
        if (action != toggleAction() || !item || !m_list->isEnabled())
            return;
        // Deselecting goes through the item, so the list's current row stays where it is.
        if (item->isSelected())
            item->setSelected(false);
        else
            m_list->setCurrentRow(m_row); // as a click: current and selected
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Row() const { return m_row; }

private:
    QListWidgetItem* Item() const { return isValid() ? m_list->item(m_row) : nullptr; }

    // Becomes null when the list is destroyed, which makes isValid() false.
    QPointer<FileListBox> m_list;
    int m_row;
};

// Qt's own interface for a list has no actions, so assistive technology cannot give the
// list the focus, and Enter on an entry could not be reached. This one has the widget's
// focus action and presents the entries as list items.
class AccessibleFileList : public QAccessibleWidget {
public:
    explicit AccessibleFileList(FileListBox* list) : QAccessibleWidget(list, QAccessible::List) {}

    ~AccessibleFileList() override
    {
        // Registered entries belong to Qt's cache, and deleting by id removes them from it as
        // well. Without this they would outlive the list's interface.
        for (const QAccessible::Id id : std::as_const(m_entries))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return List()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= List()->count())
            return nullptr;
        // A row keeps one interface and one id for as long as this object lives. If the list
        // shrinks from five items to three, the entries for rows 3 and 4 stay stored but are not
        // handed out, and they serve again if it grows.
        if (const auto found = m_entries.constFind(index); found != m_entries.cend())
            return QAccessible::accessibleInterface(*found);
        auto* entry = new AccessibleFileEntry(List(), index);
        m_entries.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            // Entries are matched by pointer; one whose row is now past the end counts as no
            // child.
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < List()->count() ? it.key() : -1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // itemAt() expects viewport coordinates, so the screen point is converted first. A point
        // on empty space gives null.
        const QPoint local = List()->viewport()->mapFromGlobal(QPoint(x, y));
        const QListWidgetItem* item = List()->itemAt(local);
        return item ? child(List()->row(item)) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        // Without a current item currentRow() is -1, which child() turns into null.
        return List()->hasFocus() ? child(List()->currentRow()) : nullptr;
    }

private:
    FileListBox* List() const { return static_cast<FileListBox*>(widget()); }

    // Row to registered id. Mutable because the const child() fills it on demand.
    mutable QHash<int, QAccessible::Id> m_entries;
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The name includes the namespace and must match the class exactly, because the static_cast
    // below relies on it.
    if (className == QLatin1String("vantile::OptionButton"))
        return new AccessibleOption(static_cast<OptionButton*>(widget));
    if (className == QLatin1String("vantile::FileListBox"))
        return new AccessibleFileList(static_cast<FileListBox*>(widget));
    if (className == QLatin1String("vantile::StaticLine"))
        return new QAccessibleWidget(widget, QAccessible::Separator);
    // A plain QAccessibleWidget names a window after its title.
    if (className == QLatin1String("vantile::DialogWindow"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    // Null means not handled here, and Qt goes on looking, up to its own interfaces.
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    // A static local is initialised once, so the lambda runs on the first call alone.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vantile
