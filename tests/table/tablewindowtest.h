#pragma once

// What the table window's tests share: each runs in an empty folder of its own as the
// current one, opens the window active, and takes the steps a user takes in it.

#include "data/pointtable.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace vantile {
class Form2;
class TextBox;
} // namespace vantile

namespace vantile::test {

/// Rows 0..100 of the table.
std::vector<PointRow> Rows(const PointTable& table);

/// The table as it was, to compare with later.
struct Snapshot {
    std::vector<PointRow> rows;
    std::optional<std::int16_t> lastRow;
    explicit Snapshot(const PointTable& table) : rows(Rows(table)), lastRow(table.LastRow()) {}
};

/// The fields that differ from the snapshot, as "x4" or, with values, "x4=5"; "last=N" when
/// LastRow changed.
QString Writes(const Snapshot& before, const PointTable& after, bool withValues);
/// The texts of the fifteen cells, row by row: name, x, y.
QStringList CellTexts(const Form2& form);
QSet<QString> SetOf(const QStringList& list);
/// The file's bytes, or "<unreadable>".
QByteArray ReadAll(const QString& path);
bool WriteAll(const QString& path, const QByteArray& bytes);
/// Every row 0..99 holds values that any commit of its cells visibly changes: an x
/// with a third does not survive its 15 digits, an 8-digit y not its 7 digits.
void FillSensitive(PointTable& table);

/// The base of the test classes that open the table window.
class TableWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

protected:
    /// Opens the window on the table, shown and active; null if it could not be. Its saves,
    /// loads and list go to the folder at folderPath, or to the current folder for none.
    Form2* Open(PointTable& table, const QString& folderPath = QString());
    TextBox* CellNamed(const QString& name) const;
    /// Gives the cell the focus and, unless typed is null, replaces its text by typing.
    void FocusAndType(TextBox* cell, const QString& typed);
    /// Shows the save/load area.
    void Expand();
    void DoubleClickEntry(const QString& fileName);
    /// Opens the window's menu with the mouse and clicks the item.
    void OpenMenuAndClick(QAction* action);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
    QPointer<Form2> m_form;
};

} // namespace vantile::test

Q_DECLARE_METATYPE(vantile::PointRow)
