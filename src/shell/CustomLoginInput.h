#pragma once

#include "ui/Clip.h"
#include "ui/TweenSequence.h"

#include <QColor>

class TextField;

// A one-line text input with a placeholder, a focus look and an error look (frames 1 normal,
// 2 focused, 3 error). Gaining the focus dispatches a click on the input, so owners that react
// to a tap on it react to the focus too, and opens the on-screen text keyboard where one is in
// use. The error look shakes the input and stays until the next change of focus.
class CustomLoginInput : public Clip
{
    Q_OBJECT
public:
    static inline const QColor kNormalColor{0x89, 0x89, 0x89};
    static inline const QColor kFocusColor{0x58, 0x58, 0x5A};
    static inline const QColor kErrorColor{0xFF, 0x00, 0x00};

    // Placed at `pos`, which the error shake returns to.
    CustomLoginInput(const QString& name, qreal width, const QPointF& pos = {},
                     QGraphicsItem* parent = nullptr);
    ~CustomLoginInput() override;

    void _changeOverlayText(const QString& text);
    void _setInputValue(const QString& text);
    QString _getInputValue() const;
    // The argument has no effect.
    void _showError(const QVariant& unused = {});

    TextField* inputField() const { return m_input; }
    TextField* placeholderField() const { return m_placeholder; }
    // The position the error shake returns to: the one at construction, unless an owner
    // that places the input afterwards notes its place here.
    QPointF originalPos() const { return m_origin; }
    void setOriginalPos(const QPointF& pos);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void focusIn();
    void focusOut();
    void setColors(const QColor& c);
    void shake();

    TextField* m_input = nullptr;
    TextField* m_placeholder = nullptr;
    qreal m_width;
    QPointF m_origin;
    TweenSequence::Ptr m_shake;
};
