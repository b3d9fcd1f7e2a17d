#include "label.h"

#include "twips.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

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
    // The same caption again changes nothing; a name event for it would only make
    // assistive tools announce the label again.
    if (caption != m_caption) {
        m_caption = caption;
        setText(caption);
        setAccessibleName(caption);
    }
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
    // A label already there is left alone: plotting again moves a hundred labels nowhere.
    const QPoint to(TwipsToPixels(left), TwipsToPixels(top));
    if (to != pos())
        move(to);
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
    if (const QSize fit = sizeHint(); fit != size())
        resize(fit);
    if (wrap)
        setWordWrap(true);
}

// What a copy takes from member 0, taken once so that copies made later match those
// made at the same moment.
struct LabelArray::Model {
    QPointer<QWidget> parent;
    QFont font;
    QPalette palette;
    bool autoFill = false;
    QColor backColor;
    Qt::Alignment alignment;
    bool wordWrap = false;
    int frameStyle = 0;
    int margin = 0;
    int indent = -1;
    QMargins contentsMargins;
    Qt::TextFormat textFormat = Qt::PlainText;
    QString caption;
    bool autoSize = false;
    QRect geometry;
    QString objectName;

    explicit Model(const Label* model)
        : parent(model->parentWidget()), font(model->font()), palette(model->palette()),
          autoFill(model->autoFillBackground()), backColor(model->BackColor()),
          alignment(model->alignment()), wordWrap(model->wordWrap()),
          frameStyle(model->frameStyle()), margin(model->margin()), indent(model->indent()),
          contentsMargins(model->contentsMargins()), textFormat(model->textFormat()),
          caption(model->Caption()), autoSize(model->AutoSize()), geometry(model->geometry()),
          objectName(model->objectName())
    {
    }
};

LabelArray::LabelArray(Label* member0, QObject* parent)
    : QObject(parent)
{
    m_members.append(member0);
    m_later.append(false);
    Connect(member0);
}

LabelArray::~LabelArray() = default;

Label* LabelArray::Member(int index)
{
    if (index < 0 || index >= m_members.size())
        return nullptr;
    // at() reads without the detach check of operator[]: plotting asks a hundred times.
    if (m_later.at(index)) {
        m_later[index] = false;
        m_members[index] = Create(index, *m_laterModel);
    }
    return m_members.at(index);
}

Label* LabelArray::Load(int index)
{
    Label* model = Member(0);
    if (index <= 0 || !model || (index < m_members.size() && (m_members[index] || m_later[index])))
        return nullptr;
    if (index >= m_members.size()) {
        m_members.resize(index + 1, nullptr);
        m_later.resize(index + 1, false);
    }
    m_members[index] = Create(index, Model(model));
    return m_members[index];
}

void LabelArray::LoadLater(int first, int last)
{
    const Label* model = Member(0);
    if (!model || first <= 0)
        return;
    m_laterModel = std::make_unique<Model>(model);
    if (last >= m_members.size()) {
        m_members.resize(last + 1, nullptr);
        m_later.resize(last + 1, false);
    }
    for (int index = first; index <= last; ++index) {
        if (!m_members[index])
            m_later[index] = true;
    }
}

void LabelArray::CreateLoaded()
{
    for (int index = 1; index < m_members.size(); ++index) {
        if (m_later.at(index))
            (void)Member(index);
    }
}

Label* LabelArray::Create(int index, const Model& model)
{
    if (!model.parent)
        return nullptr;
    auto* label = new Label(model.parent, index);
    label->setFont(model.font);
    label->setPalette(model.palette);
    label->setAutoFillBackground(model.autoFill);
    if (model.backColor.isValid())
        label->SetBackColor(model.backColor);
    label->setAlignment(model.alignment);
    label->setWordWrap(model.wordWrap);
    label->setFrameStyle(model.frameStyle);
    label->setMargin(model.margin);
    label->setIndent(model.indent);
    label->setContentsMargins(model.contentsMargins);
    label->setTextFormat(model.textFormat);
    label->SetCaption(model.caption);
    label->SetAutoSize(model.autoSize);
    label->setGeometry(model.geometry);
    label->setObjectName(model.objectName);
    label->hide();
    // A new widget lies on top of its siblings. Members made at one time lie in index order
    // right above member 0, so a late one goes under the next member made before it, or else
    // right above the member below it.
    Label* above = nullptr;
    for (int j = index + 1; j < m_members.size() && !above; ++j)
        above = m_members[j];
    if (!above) {
        const Label* below = nullptr;
        for (int j = index - 1; j >= 0 && !below; --j)
            below = m_members[j];
        if (below && below->parentWidget() == model.parent) {
            const QObjectList& siblings = model.parent->children();
            for (qsizetype i = siblings.indexOf(below) + 1; i < siblings.size(); ++i) {
                auto* widget = qobject_cast<QWidget*>(siblings[i]);
                if (widget && widget != label && !widget->isWindow()) {
                    label->stackUnder(widget);
                    break;
                }
            }
        }
    } else if (above->parentWidget() == model.parent) {
        label->stackUnder(above);
    }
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
