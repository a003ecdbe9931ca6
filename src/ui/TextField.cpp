/*
 * Puts a Qt text item inside a display object and adds a box, alignment, password masking and
 * bubbling events. In plain mode the document itself holds the text; in password mode it holds
 * only bullets, and m_text keeps the real characters at the same positions, so each edit has to
 * change both. Text set by code passes with m_programmatic raised, which keeps it from being
 * reported as typing. Changes of text or box end in relayout(), which measures the document and
 * updates the bounds.
 */
#include "ui/TextField.h"

#include "ui/KeyEvents.h"
#include "ui/TextMarkup.h"

#include <QClipboard>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace {

const QChar bullet(0x2022);

QString bullets(qsizetype n)
{
    return QString(n, bullet);
}

} // namespace

// The Qt text item inside a field; it reports keys and focus to its field and keeps the
// field's real text in step in password mode.
class TextFieldEditor : public QGraphicsTextItem
{
public:
    TextFieldEditor(TextField* owner) : QGraphicsTextItem(owner), m_owner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Listeners hear the key before the editor acts on it, so they still see the text as it
        // was.
        m_owner->onEditorKey(event, true);
        // In a single-line field the key has been reported by now and is swallowed, so no line
        // break gets in.
        if (!m_owner->m_multiline &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->accept();
            return;
        }
        if (!m_owner->m_password) {
            QGraphicsTextItem::keyPressEvent(event);
            return;
        }
        QTextCursor cursor = textCursor();
        // The selection is read before the document changes. With one bullet for each UTF-16 unit,
        // the offsets fit the real text too.
        const int begin = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        QString& real = m_owner->m_text;
        // Copy and cut would put bullets on the clipboard, so these shortcuts end here without
        // effect.
        if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
            event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            QString typed = QGuiApplication::clipboard()->text();
            // Line breaks go first, so the bullets inserted match the characters kept. Pasting
            // "xy" over positions 1 to 3 of "abcd" gives "axyd".
            typed.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            cursor.insertText(bullets(typed.size()));
            setTextCursor(cursor);
            real = real.left(begin) + typed + real.mid(end);
            m_owner->onUserEdit();
            event->accept();
            return;
        }
        const QString typed = event->text();
        const bool printable =
            !typed.isEmpty() && typed.at(0).unicode() >= 0x20 && typed.at(0).unicode() != 0x7F;
        if (printable) {
            // Qt gets a copy of the key event that carries bullets, so it replaces the selection
            // and moves the caret as usual while the typed characters go only into the real text.
            QKeyEvent masked(event->type(), event->key(), event->modifiers(), bullets(typed.size()),
                             event->isAutoRepeat(), event->count());
            QGraphicsTextItem::keyPressEvent(&masked);
            real = real.left(begin) + typed + real.mid(end);
            m_owner->onUserEdit();
            event->setAccepted(masked.isAccepted());
            return;
        }
        // Backspace, delete and their word-wise forms are recognised by the shrinking document,
        // after which the caret stands where the removed run began. With "abcd" and the caret at
        // 3, Backspace leaves it at 2 with one character gone, so "c" is removed. Caret movement
        // removes nothing and reports no change.
        const qsizetype before = document()->characterCount();
        QGraphicsTextItem::keyPressEvent(event);
        const qsizetype removed = before - document()->characterCount();
        if (removed > 0) {
            real.remove(textCursor().position(), removed);
            m_owner->onUserEdit();
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        m_owner->onEditorKey(event, false);
        QGraphicsTextItem::keyReleaseEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Composed text would enter the document without passing the key handler, and m_text would
        // fall out of step.
        if (m_owner->m_password) {
            event->ignore();
            return;
        }
        QGraphicsTextItem::inputMethodEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusInEvent(event);
        m_owner->onEditorFocus(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QGraphicsTextItem::focusOutEvent(event);
        m_owner->onEditorFocus(false);
    }

private:
    TextField* m_owner;
};

TextField::TextField(QGraphicsItem* parent) : DisplayObject(parent)
{
    m_editor = new TextFieldEditor(this);
    // Until setEditable() turns it on, the editor takes no mouse buttons and presses go to the
    // field behind it.
    m_editor->setAcceptedMouseButtons(Qt::NoButton);
    m_editor->setAcceptDrops(false);
    // Hover tracking would make every pointer move search the scene for items under it.
    m_editor->setAcceptHoverEvents(false);
    QTextDocument* doc = m_editor->document();
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    // Reports typing in plain mode only. In password mode the key handler reports the edit itself,
    // after m_text has been updated, so listeners never read a stale password here.
    QObject::connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (!m_programmatic && !m_password) {
            m_markup.clear();
            onUserEdit();
        }
        relayout();
    });
    // Needed for sceneEventFilter() to see the editor's events.
    setFiltersChildEvents(true);
    applyFont();
    relayout();
}

TextField::~TextField() = default;

QGraphicsTextItem* TextField::textItem() const
{
    return m_editor;
}

void TextField::showDocument(const QString& content, bool html)
{
    // Replacing the content fires contentsChanged at once; the flag makes the handler skip the
    // change report. It has to drop again before returning, or later typing would go unreported.
    m_programmatic = true;
    if (html) {
        m_editor->setHtml(content);
    } else {
        m_editor->setPlainText(content);
    }
    m_programmatic = false;
    applyFont();
    relayout();
}

void TextField::setText(const QString& plain)
{
    m_markup.clear();
    m_text = plain;
    showDocument(m_password ? bullets(plain.size()) : plain, false);
}

QString TextField::text() const
{
    if (m_password) {
        return m_text;
    }
    QString plain = m_editor->document()->toPlainText();
    // Callers get ordinary line feeds and spaces, so a non-breaking space that was set comes back
    // as a plain one.
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::Nbsp, QLatin1Char(' '));
    return plain;
}

void TextField::setHtmlText(const QString& markup)
{
    m_markup = markup;
    m_text = TextMarkup::toPlain(markup);
    if (m_password) {
        showDocument(bullets(m_text.size()), false);
    } else {
        showDocument(TextMarkup::toHtml(markup), true);
    }
    // Stored once more because a contentsChanged that arrives outside the flagged span clears the
    // markup.
    m_markup = markup;
}

// Replaces the selection, or inserts at the caret when there is none, and leaves the caret behind
// the new text. No CHANGE goes out, since this is not a user's edit.
void TextField::insertText(const QString& plain)
{
    QTextCursor cursor = m_editor->textCursor();
    const int begin = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    m_programmatic = true;
    cursor.insertText(m_password ? bullets(plain.size()) : plain);
    m_programmatic = false;
    m_editor->setTextCursor(cursor);
    if (m_password) {
        m_text = m_text.left(begin) + plain + m_text.mid(end);
    }
    m_markup.clear();
    relayout();
}

void TextField::applyFont()
{
    m_editor->document()->setDefaultFont(Theme::font(m_fontSize, m_bold));
    m_editor->setDefaultTextColor(m_color);
}

void TextField::setFontSize(qreal px)
{
    m_fontSize = px;
    applyFont();
    relayout();
}

void TextField::setBold(bool on)
{
    m_bold = on;
    applyFont();
    relayout();
}

void TextField::setColor(const QColor& c)
{
    m_color = c;
    applyFont();
}

void TextField::setAlignment(Qt::Alignment a)
{
    // An axis left out falls back to left or top: AlignVCenter alone becomes left and vertically
    // centred.
    if (!(a & Qt::AlignHorizontal_Mask)) {
        a |= Qt::AlignLeft;
    }
    if (!(a & Qt::AlignVertical_Mask)) {
        a |= Qt::AlignTop;
    }
    m_alignment = a;
    relayout();
}

void TextField::setBoxWidth(qreal w)
{
    // Negative widths become 0, which relayout() reads as "as wide as the text".
    m_boxWidth = qMax<qreal>(0, w);
    relayout();
}

void TextField::setBoxHeight(qreal h)
{
    m_boxHeight = qMax<qreal>(0, h);
    relayout();
}

void TextField::setBox(qreal w, qreal h)
{
    m_boxWidth = qMax<qreal>(0, w);
    m_boxHeight = qMax<qreal>(0, h);
    relayout();
}

qreal TextField::boxWidth() const
{
    // The laid-out width, so a field without a set width answers with that of its text.
    return m_bounds.width();
}

qreal TextField::boxHeight() const
{
    return m_bounds.height();
}

void TextField::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    relayout();
}

qreal TextField::textWidth() const
{
    return m_editor->document()->idealWidth();
}

qreal TextField::textHeight() const
{
    return m_editor->document()->size().height();
}

void TextField::relayout()
{
    QTextDocument* doc = m_editor->document();
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    // Wrapping needs a width to wrap at; without one the text stays on its own lines.
    option.setWrapMode(m_wordWrap && m_boxWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                    : QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    // The width must be set before the document is measured, because wrapping decides its height.
    // A width of -1 lifts the limit.
    m_editor->setTextWidth(m_boxWidth > 0 ? m_boxWidth : -1);
    const QSizeF docSize = doc->size();
    const qreal w = m_boxWidth > 0 ? m_boxWidth : docSize.width();
    const qreal h = m_boxHeight > 0 ? m_boxHeight : docSize.height();
    qreal y = 0;
    // In a box 40 high, text 16 high starts at 12 when centred and at 24 at the bottom. Text
    // taller than the box gives a negative start: 60 high and centred, it begins at -10.
    if (m_boxHeight > 0) {
        if (m_alignment & Qt::AlignVCenter) {
            y = (h - docSize.height()) / 2;
        } else if (m_alignment & Qt::AlignBottom) {
            y = h - docSize.height();
        }
    }
    m_editor->setPos(0, y);
    const QRectF bounds(0, 0, w, h);
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
}

QRectF TextField::boundingRect() const
{
    return m_bounds | DisplayObject::boundingRect();
}

void TextField::setEditable(bool on)
{
    m_editable = on;
    m_editor->setTextInteractionFlags(on ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    m_editor->setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

void TextField::setPassword(bool on)
{
    if (m_password == on) {
        return;
    }
    // Read before the flag flips, because the flag decides whether text() looks in m_text or in
    // the document. setText() then stores it the new way and drops any markup.
    const QString current = text();
    m_password = on;
    setText(current);
}

void TextField::setFocus()
{
    m_editor->setFocus(Qt::OtherFocusReason);
}

void TextField::clearFocus()
{
    m_editor->clearFocus();
}

bool TextField::hasFocus() const
{
    return m_editor->hasFocus();
}

int TextField::caretIndex() const
{
    return m_editor->textCursor().position();
}

void TextField::setCaretIndex(int index)
{
    setSelection(index, index);
}

void TextField::setSelection(int begin, int end)
{
    // The count includes the closing paragraph mark, so "abc" counts 4 and its last position is 3;
    // an empty document allows only 0. Positions outside are clamped: 1 to 99 selects "bc". The
    // caret lands at the end argument, even when that lies before the begin.
    const int last = m_editor->document()->characterCount() - 1;
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(qBound(0, begin, last));
    cursor.setPosition(qBound(0, end, last), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

int TextField::selectionBeginIndex() const
{
    return m_editor->textCursor().selectionStart();
}

int TextField::selectionEndIndex() const
{
    return m_editor->textCursor().selectionEnd();
}

void TextField::onEditorKey(QKeyEvent* event, bool down)
{
    dispatchBubbling(down ? KeyEvents::KEY_DOWN : KeyEvents::KEY_UP, KeyEvents::params(event));
}

void TextField::onEditorFocus(bool in)
{
    if (m_focusBlocked) {
        return;
    }
    dispatchBubbling(in ? FOCUS_IN : FOCUS_OUT);
}

void TextField::onUserEdit()
{
    // Edited text no longer matches the markup it was set from.
    m_markup.clear();
    dispatchBubbling(CHANGE);
}

bool TextField::sceneEventFilter(QGraphicsItem* watched, QEvent* event)
{
    // The editor takes the pointer in editable mode; the field still reports the taps.
    if (watched != m_editor) {
        return false;
    }
    // Focus and key events pass here too: cast only once the type says it is the pointer.
    const auto mouseEvent = [event] { return static_cast<QGraphicsSceneMouseEvent*>(event); };
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
        if (mouseEvent()->button() == Qt::LeftButton) {
            dispatchPointer(MOUSE_DOWN, mouseEvent()->scenePos());
        }
        break;
    case QEvent::GraphicsSceneMouseMove:
        dispatchPointer(MOUSE_MOVE, mouseEvent()->scenePos());
        break;
    case QEvent::GraphicsSceneMouseRelease:
        if (mouseEvent()->button() == Qt::LeftButton) {
            const QPointF pos = mouseEvent()->scenePos();
            // Decided before MOUSE_UP goes out, since a listener may move or hide things. CLICK or
            // RELEASE_OUTSIDE follows it.
            const bool over = targetAt(scene(), pos) == this;
            dispatchPointer(MOUSE_UP, pos);
            dispatchPointer(over ? CLICK : RELEASE_OUTSIDE, pos, over);
        }
        break;
    default:
        break;
    }
    // Not consumed, so the editor still places the caret and selects.
    return false;
}
