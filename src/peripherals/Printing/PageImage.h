#pragma once

#include "ui/DisplayObject.h"

// The page image of an operating-system print job: text lines and QR codes placed top down,
// with the line being collected and the drawing position.
class PageImage : public DisplayObject
{
    Q_OBJECT
public:
    explicit PageImage(QGraphicsItem* parent = nullptr);

    // From y 0 to the lowest placed item; 0 while empty.
    qreal contentHeight() const;
    qreal contentWidth() const;

    void moveTo(qreal x, qreal y)
    {
        m_x = x;
        m_y = y;
    }
    qreal _printX() const { return m_x; }
    qreal _printY() const { return m_y; }

    QString _printRowText;
    QString _printRowAlign = QStringLiteral("left");

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    qreal m_x = 0;
    qreal m_y = 0;
};
