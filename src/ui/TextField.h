#pragma once

#include "ui/DisplayObject.h"
#include "ui/Theme.h"

#include <QColor>

class QGraphicsTextItem;
class QKeyEvent;

// A text field: a box of text drawn by a QGraphicsTextItem inside it, in the Theme font.
// - setHtmlText() takes the register's markup (see TextMarkup); setText() plain text.
// - The box: width 0 sizes it to the text, otherwise the text is aligned (and, with word
//   wrap, wrapped) within that width; height 0 sizes it to the text, otherwise the text is
//   aligned vertically within it.
// - Editable mode: the user types into it (one line unless setMultiline(true); Enter inserts
//   nothing then). Password mode shows one bullet per character and keeps the text itself
//   apart; copying, cutting and undo are off in that mode, a paste is taken as typed text.
// Events (on the field, bubbling to its ancestors): "change" after the user changed the text;
// "focusIn", "focusOut"; "keyDown", "keyUp" (params as KeyEvents) for keys typed into it;
// the pointer events of DisplayObject.
class TextField : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString CHANGE = QStringLiteral("change");
    static inline const QString FOCUS_IN = QStringLiteral("focusIn");
    static inline const QString FOCUS_OUT = QStringLiteral("focusOut");

    explicit TextField(QGraphicsItem* parent = nullptr);
    ~TextField() override;

    // Content.
    void setText(const QString& plain);
    // The text as the user sees it; in password mode the real text, not the bullets.
    QString text() const;
    void setHtmlText(const QString& markup);
    // The markup last given to setHtmlText (empty after setText or typing).
    QString htmlText() const { return m_markup; }
    // Inserts at the caret, replacing the selection, as if typed (no "change" event).
    void insertText(const QString& plain);

    // Look.
    void setFontSize(qreal px);
    qreal fontSize() const { return m_fontSize; }
    void setBold(bool bold);
    bool bold() const { return m_bold; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    void setBoxWidth(qreal width);
    void setBoxHeight(qreal height);
    void setBox(qreal width, qreal height);
    qreal boxWidth() const;
    qreal boxHeight() const;
    void setWordWrap(bool wrap);
    bool wordWrap() const { return m_wordWrap; }
    // Size of the laid-out text itself.
    qreal textWidth() const;
    qreal textHeight() const;

    // Input.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    void setMultiline(bool multiline) { m_multiline = multiline; }
    bool isMultiline() const { return m_multiline; }
    void setPassword(bool password);
    bool isPassword() const { return m_password; }
    void setFocus();
    void clearFocus();
    bool hasFocus() const;
    // While blocked, gaining and losing the focus sends no "focusIn" / "focusOut" (an on-screen
    // keyboard that edits the field on its behalf stops them).
    void setFocusEventsBlocked(bool blocked) { m_focusBlocked = blocked; }
    bool focusEventsBlocked() const { return m_focusBlocked; }
    int caretIndex() const;
    void setCaretIndex(int index);
    void setSelection(int begin, int end);
    int selectionBeginIndex() const;
    int selectionEndIndex() const;

    // The Qt item that draws and edits the text.
    QGraphicsTextItem* textItem() const;

    QRectF boundingRect() const override;

protected:
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

private:
    friend class TextFieldEditor;
    void relayout();
    void applyFont();
    void showDocument(const QString& plainOrHtml, bool html);
    void onEditorKey(QKeyEvent* event, bool down);
    void onEditorFocus(bool in);
    void onUserEdit();

    class TextFieldEditor* m_editor = nullptr;
    QString m_text; // the real text in password mode
    QString m_markup;
    qreal m_fontSize = Theme::fontBody;
    bool m_bold = false;
    QColor m_color = Theme::textOnDark;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    qreal m_boxWidth = 0;
    qreal m_boxHeight = 0;
    bool m_wordWrap = false;
    bool m_editable = false;
    bool m_multiline = false;
    bool m_password = false;
    bool m_programmatic = false;
    bool m_focusBlocked = false;
    QRectF m_bounds;
};
