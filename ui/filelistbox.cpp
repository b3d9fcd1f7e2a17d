#include "filelistbox.h"

#include "accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vantile {

FileListBox::FileListBox(const QString& pattern, QWidget* parent, const QDir& dir)
    : QListWidget(parent), m_pattern(pattern), m_dir(dir)
{
    InstallAccessibleFactory();
    setSelectionMode(QAbstractItemView::SingleSelection);
    Refresh();
}

void FileListBox::Refresh()
{
    clear();
    // Hidden: on this system a name starting with a dot (".kq") is a hidden file.
    // Regular files of this folder only: a link may lead out of it, and a FIFO or a
    // device would block the read. "A.KQ" is not "*.kq": saving its data name would
    // write a second file beside it.
    const QStringList names = m_dir.entryList(
        QStringList{m_pattern}, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive,
        QDir::Name);
    addItems(names);
}

int FileListBox::SelectedIndex() const
{
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? row(item) : -1;
}

QStringList FileListBox::FileNames() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names.append(item(i)->text());
    return names;
}

QString FileListBox::FileName(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Blank space below the entries keeps the earlier selection; it must not load that.
    const bool onEntry = itemAt(event->position().toPoint()) != nullptr;
    QPointer<FileListBox> self(this);
    QListWidget::mouseDoubleClickEvent(event);
    if (self && onEntry)
        Q_EMIT DblClick();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && SelectedIndex() >= 0) {
        event->accept();
        Q_EMIT DblClick();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace vantile
