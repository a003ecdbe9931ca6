#pragma once

#include "ui/DisplayObject.h"

// The drawn icons of the options menu: the three bars of the menu button, the power sign of
// the logout button, the cross of the search field's clear button, and the printer, tick and
// struck circle of the document rows' buttons. They take no taps.
class TopBarIcon : public DisplayObject
{
    Q_OBJECT
public:
    enum class Kind { Menu, Logout, Clear, Print, Confirm, Void };

    TopBarIcon(Kind kind, qreal size, const QColor& color, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    Kind m_kind;
    qreal m_size;
    QColor m_color;
};
