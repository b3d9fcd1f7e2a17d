#pragma once

#include <QDir>
#include <QListWidget>

namespace vantile {

/// File names of a folder that match a pattern, extension included. Read at
/// creation and on Refresh only. Names starting with a dot are listed too.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(const QString& pattern, QWidget* parent = nullptr,
                         const QDir& dir = QDir::current());

    void Refresh();
    /// Selected index, or -1.
    int SelectedIndex() const;
    QStringList FileNames() const;
    QString FileName(int index) const;
    QDir Directory() const { return m_dir; }

Q_SIGNALS:
    /// A double click anywhere in the list, with or without an entry under it.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_pattern;
    QDir m_dir;
};

} // namespace vantile
