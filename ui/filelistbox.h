#pragma once

#include <QDir>
#include <QListWidget>

namespace vantile {

/// Names of the regular files of a folder that match a pattern case-sensitively,
/// extension included. Read at creation and on Refresh only. Names starting with a
/// dot are listed too; links, FIFOs, devices and folders are not.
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
    /// A double click on an entry, or Enter while an entry is selected.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// Enter on the selected entry is the keyboard's double click.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_pattern;
    QDir m_dir;
};

} // namespace vantile
