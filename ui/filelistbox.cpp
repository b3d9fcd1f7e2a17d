/*
 * Fills a list widget from a folder listing and reports a double click or Enter on an entry
 * through one signal. Each item carries its shown text and, under Qt::UserRole, its native name;
 * Entry joins the two again for a load. SetListing replaces the entries and the note together.
 */
#include "filelistbox.h"

#include "data/filemessages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vantile {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileListBox::SetListing(const FolderListing& listing)
{
    clear();
    for (const FolderName& file : listing.files) {
        auto* entry = new QListWidgetItem(file.text, this);
        entry->setData(Qt::UserRole, file.native);
    }
    m_unreadable = listing.unreadable;
    // Said beside the entries, so that they stay names of files that can be loaded.
    QString note;
    // A failed listing outranks the count of unreadable names; with neither, the empty note clears
    // the previous one.
    if (!listing.status.ok())
        note = ListUnreadableNote();
    else if (m_unreadable > 0)
        note = UnreadableNamesNote(m_unreadable);
    setAccessibleDescription(note);
    setToolTip(note);
}

int FileListBox::SelectedIndex() const
{
    const QListWidgetItem* item = currentItem();
    // The current item can be deselected, with Ctrl and a click for example, so being current is
    // not enough.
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

FolderName FileListBox::Entry(int index) const
{
    const QListWidgetItem* entry = item(index);
    // An index out of range, such as the -1 from SelectedIndex, finds no item and gives an empty
    // name.
    return entry ? FolderName{entry->text(), entry->data(Qt::UserRole).toByteArray()} : FolderName{};
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Blank space below the entries keeps the earlier selection; it must not load that.
    const bool onEntry = itemAt(event->position().toPoint()) != nullptr;
    // Handlers run by the base class may delete this list; the pointer is then null and no signal
    // is emitted.
    QPointer<FileListBox> self(this);
    QListWidget::mouseDoubleClickEvent(event);
    if (self && onEntry)
        Q_EMIT DblClick();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Shift+Enter goes to
    // the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && SelectedIndex() >= 0) {
        event->accept();
        Q_EMIT DblClick();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace vantile
