#pragma once

#include "data/folder.h"

#include <QListWidget>

namespace vantile {

/// Names of the regular files of a folder that match a pattern (case-sensitively, and on
/// Windows without regard to case), extension included. Read at creation and on Refresh only. Names starting with a
/// dot are listed too; links, FIFOs, devices and folders are not. The list holds its
/// folder open, and the saves and loads it serves use that folder.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(const QString& pattern, QWidget* parent = nullptr,
                         Folder folder = Folder::Current());

    void Refresh();
    /// Selected index, or -1.
    int SelectedIndex() const;
    QStringList FileNames() const;
    QString FileName(int index) const;
    /// The entry as its folder names it, for a load; empty when there is none.
    FolderName Entry(int index) const;
    /// Files that match but were left out at the last read, because their names read
    /// neither as UTF-8 nor as code page 932. The list's accessible description says so.
    int Unreadable() const { return m_unreadable; }
    const Folder& Directory() const { return m_folder; }

Q_SIGNALS:
    /// A double click on an entry, or Enter while an entry is selected.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// Enter on the selected entry is the keyboard's double click.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_pattern;
    Folder m_folder;
    int m_unreadable = 0;
};

} // namespace vantile
