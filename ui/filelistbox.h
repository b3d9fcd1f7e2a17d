#pragma once

#include "data/folder.h"

#include <QListWidget>

namespace vantile {

/// The files that its owner gives it, by the names the folder's list shows, extension
/// included; the owner holds the folder and lists it (Folder::List), and the list keeps
/// each entry's own name for a load. A folder that could not be read, and names that
/// could not be, are told in the list's accessible description.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    /// Shows these files, in their order, in place of the ones shown before.
    void SetListing(const FolderListing& listing);
    /// Selected index, or -1.
    int SelectedIndex() const;
    QStringList FileNames() const;
    QString FileName(int index) const;
    /// The entry as its folder names it, for a load; empty when there is none.
    FolderName Entry(int index) const;
    /// Files that match but were left out at the last listing, because their names read
    /// neither as UTF-8 nor as code page 932. The list's accessible description says so.
    int Unreadable() const { return m_unreadable; }

Q_SIGNALS:
    /// A double click on an entry, or Enter while an entry is selected.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// Enter on the selected entry is the keyboard's double click.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_unreadable = 0;
};

} // namespace vantile
