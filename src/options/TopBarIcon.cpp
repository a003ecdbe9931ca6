/*
 * Paints a line icon chosen by its kind inside a square of the given size. Coordinates and pen
 * width are fractions of the side, so one set of numbers serves every size: at size 40 the pen is
 * 4 wide.
 */
#include "options/TopBarIcon.h"

#include <QPainter>

TopBarIcon::TopBarIcon(Kind kind, qreal size, const QColor& color, QGraphicsItem* parent)
    : DisplayObject(parent), m_kind(kind), m_size(size), m_color(color)
{
    setMouseEnabled(false);
}

QRectF TopBarIcon::boundingRect() const
{
    // The shapes stay at least a tenth of the side away from the edge, so half the pen width, a
    // twentieth, still falls inside. A shape reaching further out could leave traces when the
    // scene repaints.
    return QRectF(0, 0, m_size, m_size);
}

void TopBarIcon::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal s = m_size;
    QPen pen(m_color, s / 10, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Kind::Menu:
        for (int i = 0; i < 3; ++i) {
            const qreal y = s * (0.25 + 0.25 * i);
            painter->drawLine(QPointF(s * 0.1, y), QPointF(s * 0.9, y));
        }
        break;
    case Kind::Logout: {
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 120 and sweeping 300 ends at 420, which is 60, so the gap runs from 60 to
        // 120 with the top, 90, in its middle.
        const QRectF ring(s * 0.18, s * 0.2, s * 0.64, s * 0.64);
        // An open ring with the gap at the top, and the bar through the gap.
        painter->drawArc(ring, 120 * 16, 300 * 16);
        painter->drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.5));
        break;
    }
    case Kind::Clear:
        painter->drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        painter->drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case Kind::Print:
        painter->drawRect(QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.22));
        painter->drawRoundedRect(QRectF(s * 0.12, s * 0.34, s * 0.76, s * 0.34), s * 0.06,
                                 s * 0.06);
        painter->drawRect(QRectF(s * 0.3, s * 0.56, s * 0.4, s * 0.3));
        break;
    case Kind::Confirm:
        painter->drawPolyline(QPolygonF({QPointF(s * 0.18, s * 0.52), QPointF(s * 0.42, s * 0.76),
                                         QPointF(s * 0.84, s * 0.26)}));
        break;
    case Kind::Void:
        painter->drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
        painter->drawLine(QPointF(s * 0.28, s * 0.72), QPointF(s * 0.72, s * 0.28));
        break;
    }
}
