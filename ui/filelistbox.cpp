#include "filelistbox.h"

#include <QMouseEvent>
#include <QPointer>

namespace vantile {

FileListBox::FileListBox(const QString& pattern, QWidget* parent, const QDir& dir)
    : QListWidget(parent), m_pattern(pattern), m_dir(dir)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    Refresh();
}

void FileListBox::Refresh()
{
    clear();
    // Hidden: on this system a name starting with a dot (".kq") is a hidden file.
    const QStringList names =
        m_dir.entryList(QStringList{m_pattern}, QDir::Files | QDir::Hidden, QDir::Name);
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
    QPointer<FileListBox> self(this);
    QListWidget::mouseDoubleClickEvent(event);
    if (self)
        Q_EMIT DblClick();
}

} // namespace vantile
