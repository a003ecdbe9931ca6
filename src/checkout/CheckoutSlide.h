#pragma once

#include "shell/CustomButton.h"
#include "ui/DisplayObject.h"

#include <QHash>
#include <QSizeF>

class TextField;

// One slide panel of the checkout: a rounded panel with a title, a text and a row of buttons
// along its bottom edge. Button places count from the right: 0 is the OK position, 1 the
// cancel position, 2 and 3 further left.
class CheckoutSlide : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal kButtonWidth = 190;
    static constexpr qreal kButtonHeight = 56;

    CheckoutSlide(const QString& name, const QSizeF& size, QGraphicsItem* parent = nullptr);

    QSizeF size() const { return m_size; }
    TextField* title() const { return m_title; }
    TextField* text() const { return m_text; }
    // A button `role` ("ok", "cancel", "ignore", "manual", "back") at a place of the row.
    CustomButton* addButton(const QString& role, int place,
                            CustomButton::Look look = CustomButton::Look::Neutral);
    CustomButton* button(const QString& role) const { return m_buttons.value(role); }
    const QHash<QString, CustomButton*>& buttons() const { return m_buttons; }
    // A text of this slide's own (not title or text), by name.
    TextField* addText(const QString& name, const QPointF& pos, qreal width, qreal size,
                       bool bold = false);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF m_size;
    TextField* m_title = nullptr;
    TextField* m_text = nullptr;
    QHash<QString, CustomButton*> m_buttons;
};
