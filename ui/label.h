#pragma once

#include <QLabel>
#include <QObject>
#include <QVector>

#include <memory>

namespace vantile {

/// A caption on a window or on the paper, placed in twips. A self-sizing label
/// takes the size of its caption; otherwise it keeps its size and may wrap.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent, int index = 0);

    int Index() const { return m_index; }

    /// Sets the text, the accessible name and, for a self-sizing label, the size.
    void SetCaption(const QString& caption);
    const QString& Caption() const { return m_caption; }

    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return m_autoSize; }
    void SetBackColor(const QColor& color);
    QColor BackColor() const { return m_backColor; }

    /// Moves the top-left corner, keeping the size.
    void MoveTwips(double left, double top);

Q_SIGNALS:
    /// The pointer moved over the label; x, y in twips within the label.
    void MouseMove(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                   float x, float y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The caption goes through SetCaption, which keeps the name and the size with it.
    using QLabel::setText;

    void FitToCaption();

    int m_index;
    /// The text shown; kept here so that setting the same caption again copies nothing.
    QString m_caption;
    bool m_autoSize = false;
    QColor m_backColor;
};

/// A control array of labels; member 0 is the model for the others.
class LabelArray : public QObject {
    Q_OBJECT
public:
    explicit LabelArray(Label* member0, QObject* parent = nullptr);
    ~LabelArray() override;

    /// The member, or nullptr when that index is not loaded. A member loaded for later is
    /// created now, on this first use.
    Label* Member(int index);
    int Count() const { return m_members.size(); }
    /// Creates member index as a copy of member 0: invisible, at its place, with its
    /// size, colours, font, sizing and caption. Returns nullptr if already loaded.
    Label* Load(int index);
    /// Loads members first..last as copies of member 0 as it is now, each created on
    /// first use, in the stacking place it would have had if created now.
    void LoadLater(int first, int last);
    /// Creates now, in index order, every member loaded for later and not yet created.
    void CreateLoaded();

Q_SIGNALS:
    void MouseMove(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                   float x, float y);

private:
    struct Model;
    Label* Create(int index, const Model& model);
    void Connect(Label* member);

    QVector<Label*> m_members;
    /// Loaded for later and not created yet.
    QVector<bool> m_later;
    std::unique_ptr<Model> m_laterModel;
};

} // namespace vantile
