#include "textbox.h"

#include "data/pointtable.h"
#include "keycodes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>

namespace vantile {

namespace {

// From this length on a text is painted from its part in view (TextBox::PaintVisiblePart):
// QLineEdit measures and draws every glyph at each paint, 6 ms for the longest name.
constexpr qsizetype LongTextLength = 1000;
// Characters laid out beyond each edge of the view, so that those in view are shaped as
// they are in the whole text: kerning and ligatures reach only a few characters.
constexpr int SliceMargin = 32;
// QLineEdit's margins around the text line (QLineEditPrivate), and what its cursor
// rectangle adds to the caret's width (QWidgetLineControl::rectForPos), in Qt 6.4.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
constexpr int CursorRectLeft = 5;
constexpr int CursorRectExtra = 9;

// The text as QLineEdit lays it out: controls and separators but tab show as blanks.
QString DisplayText(QString text)
{
    for (QChar& c : text) {
        if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter)
            c = QChar(0x0020);
    }
    return text;
}

// Whether any part of the text lays out as it does inside the whole: every character runs
// left to right, and there is no tab, which would stop at a place counted from the line's start.
bool LaysOutInParts(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c == u'\t')
            return false;
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

QTextOption LineOption()
{
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    return option;
}

void LayOutLine(QTextLayout& layout)
{
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

// A style sheet draws the box its own way. The Windows Qt is built without them.
bool HasStyleSheet(const QWidget* box)
{
#if QT_CONFIG(style_stylesheet)
    return !box->styleSheet().isEmpty() || !qApp->styleSheet().isEmpty();
#else
    Q_UNUSED(box);
    return false;
#endif
}

bool SameMetrics(const QTextLine& a, const QTextLine& b)
{
    return a.ascent() == b.ascent() && a.descent() == b.descent() && a.leading() == b.leading();
}

// The classic virtual key codes; 0 for keys that have none here.
int VirtualKeyCode(const QKeyEvent* event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return KeyCodeUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return KeyCodeDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return keypad ? 106 : 0;
    case Qt::Key_Plus: return keypad ? 107 : 0;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Comma: return 188;
    case Qt::Key_NumLock: return 144;
    default: return 0;
    }
}

} // namespace

// A long text laid out once, as QLineEdit lays it out, kept until the text or font changes.
struct TextBox::LongText {
    QString text;
    QFont font;
    QString display;
    QTextLayout layout;
    int boundingHeight = 0; ///< of the whole text's ink, which centres it vertically
    bool usable = false;    ///< see LaysOutInParts

    void Update(const QString& newText, const QFont& newFont)
    {
        if (newText == text && newFont == font)
            return;
        text = newText;
        font = newFont;
        usable = LaysOutInParts(text);
        if (!usable)
            return;
        display = DisplayText(text);
        layout.setText(display);
        layout.setFont(font);
        layout.setTextOption(LineOption());
        layout.setCacheEnabled(true);
        LayOutLine(layout);
        boundingHeight = QFontMetrics(font).boundingRect(text).height();
    }
};

TextBox::TextBox(QWidget* parent, int index)
    : QLineEdit(parent), m_index(index)
{
    // Qt's own limit, and that of the usual single-line edit control: every caret blink
    // lays out the whole text. The file reader refuses longer names, so none comes back cut.
    // Set only where Qt's default differs: setting it lays out the text again.
    if (maxLength() != PointTable::MaxNameLength)
        setMaxLength(PointTable::MaxNameLength);
    // After QLineEdit's own handler, which may have shown the caret for the new selection.
    connect(this, &QLineEdit::selectionChanged, this, [this] { m_selectedSinceFocusOut = true; });
}

TextBox::~TextBox() = default;

void TextBox::SetText(const QString& text)
{
    setText(text);
    setCursorPosition(0);
}

void TextBox::SelectWholeText()
{
    setSelection(0, text().length());
}

void TextBox::SetBorder(bool border)
{
    setFrame(border);
}

void TextBox::RaiseLostFocus()
{
    Q_EMIT LostFocus(m_index);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    // A handler may close the window and with it this box.
    QPointer<TextBox> self(this);
    const int keyCode = VirtualKeyCode(event);
    if (keyCode != 0)
        Q_EMIT KeyDown(m_index, keyCode, event->modifiers() & ~Qt::KeypadModifier);
    if (!self)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT KeyPress(m_index, CharCodeEnter);
    } else {
        for (const QChar c : event->text()) {
            // Control characters other than Backspace and Escape carry no character.
            if (c.unicode() < 32 && c.unicode() != 8 && c.unicode() != 27)
                continue;
            if (c.unicode() == 127)
                continue;
            Q_EMIT KeyPress(m_index, c.unicode());
            if (!self)
                return;
        }
    }
    if (!self)
        return;
    QLineEdit::keyPressEvent(event);
}

void TextBox::focusInEvent(QFocusEvent* event)
{
    m_focused = true;
    QLineEdit::focusInEvent(event);
}

void TextBox::focusOutEvent(QFocusEvent* event)
{
    // QLineEdit hides the caret here, whatever the reason.
    m_focused = false;
    m_selectedSinceFocusOut = false;
    QLineEdit::focusOutEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    QLineEdit::inputMethodEvent(event);
    // The line edit lays out the composition and its formats with the text, and moves its
    // caret by the composition's cursor.
    const auto& attributes = event->attributes();
    m_composing = !event->preeditString().isEmpty()
        || std::any_of(attributes.cbegin(), attributes.cend(), [](const QInputMethodEvent::Attribute& a) {
               return a.type == QInputMethodEvent::TextFormat || (a.type == QInputMethodEvent::Cursor && a.start != 0);
           });
}

void TextBox::paintEvent(QPaintEvent* event)
{
    if (!PaintVisiblePart())
        QLineEdit::paintEvent(event);
}

// QLineEdit::paintEvent, for the one case that costs: a long text with no caret showing.
// Without the focus QLineEdit shows no caret, unless the selection changed since (the style
// then shows it with a selection). The scroll place is QLineEdit's own, read back from its
// cursor rectangle, and a paint that would move it is left to QLineEdit, so that its clicks
// and updates keep meeting the text where it is drawn. The text in view is laid out again
// with its neighbours and drawn where the whole text has it, so every glyph, selection and
// colour comes out as QLineEdit's own drawing of the whole text.
bool TextBox::PaintVisiblePart()
{
    const QString current = text();
    if (current.size() < LongTextLength || m_focused || m_composing
        || (hasSelectedText() && m_selectedSinceFocusOut) || echoMode() != QLineEdit::Normal
        || !inputMask().isEmpty() || isClearButtonEnabled() || !actions().isEmpty()
        || layoutDirection() != Qt::LeftToRight || HasStyleSheet(this))
        return false;
    if (!m_long)
        m_long = std::make_unique<LongText>();
    m_long->Update(current, font());
    if (!m_long->usable)
        return false;
    const QTextLine line = m_long->layout.lineAt(0);

    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QFontMetrics fm = fontMetrics();
    const int fmHeight = std::max(m_long->boundingHeight, fm.height());
    const Qt::Alignment va = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    int vscroll = r.y() + (r.height() - fmHeight + 1) / 2;
    if ((va & Qt::AlignVertical_Mask) == Qt::AlignBottom)
        vscroll = r.y() + r.height() - fmHeight - VerticalMargin;
    else if ((va & Qt::AlignVertical_Mask) == Qt::AlignTop)
        vscroll = r.y() + VerticalMargin;
    const QRect lineRect(r.x() + HorizontalMargin, vscroll, r.width() - 2 * HorizontalMargin, fmHeight);

    // Where QLineEdit's last paint left the text, from the cursor rectangle it reports.
    const int ascent = qRound(line.ascent());
    const int cix = qRound(line.cursorToX(cursorPosition()));
    const QRect caret = cursorRect();
    if (caret.width() != style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel) + CursorRectExtra
        || caret.height() != static_cast<int>(line.height() + 1))
        return false;
    const int hscroll = cix - CursorRectLeft + r.x() + HorizontalMargin - caret.x();
    if (caret.y() + ascent - fm.ascent() != vscroll)
        return false;
    // The place QLineEdit would scroll to now (QLineEdit::paintEvent); any move is its own.
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    int scrolled = std::max(0, hscroll);
    if (widthUsed <= lineRect.width()) {
        switch (va & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask)) {
        case Qt::AlignRight:
            scrolled = widthUsed - lineRect.width() + 1;
            break;
        case Qt::AlignHCenter:
            scrolled = (widthUsed - lineRect.width()) / 2;
            break;
        default:
            scrolled = 0;
            break;
        }
    } else if (cix - hscroll >= lineRect.width()) {
        scrolled = cix - lineRect.width() + 1;
    } else if (cix - hscroll < 0 && hscroll < widthUsed) {
        scrolled = cix;
    } else if (widthUsed - hscroll < lineRect.width()) {
        scrolled = widthUsed - lineRect.width() + 1;
    }
    if (scrolled != hscroll)
        return false;
    const QPoint topLeft = lineRect.topLeft() - QPoint(hscroll, ascent - fm.ascent());

    // The characters in view and some beyond, laid out alone; they must take the whole
    // line's height, or the whole text is drawn.
    QTextLayout& whole = m_long->layout;
    int from = line.xToCursor(r.left() - topLeft.x());
    int to = line.xToCursor(r.right() + 1 - topLeft.x());
    for (int i = 0; i < SliceMargin; ++i) {
        from = whole.previousCursorPosition(from);
        to = whole.nextCursorPosition(to);
    }
    QTextLayout part(m_long->display.mid(from, to - from), m_long->font);
    part.setTextOption(LineOption());
    LayOutLine(part);
    if (!SameMetrics(part.lineAt(0), line))
        return false;
    QList<QTextLayout::FormatRange> selections;
    const QPalette pal = palette();
    if (hasSelectedText()) {
        const int start = std::max(selectionStart(), from);
        const int end = std::min(selectionEnd(), to);
        if (start < end) {
            QTextLayout::FormatRange selection;
            selection.start = start - from;
            selection.length = end - start;
            selection.format.setBackground(pal.brush(QPalette::Highlight));
            selection.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(selection);
        }
    }

    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setClipRect(r);
    p.setPen(pal.text().color());
    part.draw(&p, QPointF(topLeft) + QPointF(line.cursorToX(from), 0), selections, r);
    return true;
}

} // namespace vantile
