#include "label.h"

#include "twips.h"

#include <QEvent>
#include <QMouseEvent>

namespace vantile {

Label::Label(QWidget* parent, int index)
    : QLabel(parent), m_index(index)
{
    // Captions are what users typed (point names, unit names): never read them as markup.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
}

void Label::SetCaption(const QString& caption)
{
    setText(caption);
    setAccessibleName(caption);
    FitToCaption();
}

void Label::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    FitToCaption();
}

void Label::SetBackColor(const QColor& color)
{
    m_backColor = color;
    setAutoFillBackground(color.isValid());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void Label::MoveTwips(double left, double top)
{
    vantile::MoveTwips(this, left, top);
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    // Accepted so the move never reaches the paper underneath.
    event->accept();
    const QPointF t = PixelsToTwips(event->position());
    Q_EMIT MouseMove(m_index, event->buttons(), event->modifiers(), float(t.x()), float(t.y()));
}

void Label::mousePressEvent(QMouseEvent* event)
{
    // A press on a label belongs to the label, not to the surface it sits on.
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void Label::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitToCaption();
}

void Label::FitToCaption()
{
    if (!m_autoSize)
        return;
    // resize keeps the top-left corner; a self-sizing caption does not wrap.
    const bool wrap = wordWrap();
    if (wrap)
        setWordWrap(false);
    resize(sizeHint());
    if (wrap)
        setWordWrap(true);
}

LabelArray::LabelArray(Label* member0, QObject* parent)
    : QObject(parent)
{
    m_members.append(member0);
    Connect(member0);
}

Label* LabelArray::Member(int index) const
{
    if (index < 0 || index >= m_members.size())
        return nullptr;
    return m_members[index];
}

Label* LabelArray::Load(int index)
{
    Label* model = Member(0);
    if (index <= 0 || !model || Member(index))
        return nullptr;
    auto* label = new Label(model->parentWidget(), index);
    label->setFont(model->font());
    label->setPalette(model->palette());
    label->setAutoFillBackground(model->autoFillBackground());
    if (model->BackColor().isValid())
        label->SetBackColor(model->BackColor());
    label->setAlignment(model->alignment());
    label->setWordWrap(model->wordWrap());
    label->setFrameStyle(model->frameStyle());
    label->setMargin(model->margin());
    label->setIndent(model->indent());
    label->setContentsMargins(model->contentsMargins());
    label->setTextFormat(model->textFormat());
    label->SetCaption(model->text());
    label->SetAutoSize(model->AutoSize());
    label->setGeometry(model->geometry());
    label->setObjectName(model->objectName());
    label->hide();
    if (index >= m_members.size())
        m_members.resize(index + 1, nullptr);
    m_members[index] = label;
    Connect(label);
    return label;
}

void LabelArray::Connect(Label* member)
{
    if (!member)
        return;
    connect(member, &Label::MouseMove, this, &LabelArray::MouseMove);
    // A member deleted with its window must not be handed out afterwards.
    connect(member, &QObject::destroyed, this, [this, member] {
        for (auto& slot : m_members) {
            if (slot == member)
                slot = nullptr;
        }
    });
}

} // namespace vantile
