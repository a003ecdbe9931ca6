/*
 * Paints one of a few simple pictures, chosen by number, into a card of a given size. draw()
 * paints the card, moves and scales the painter onto a square grid and calls the function for the
 * picture. Those functions rely on starting without a pen, so their first shapes are plain fills,
 * and may leave pen and brush changed because draw() restores the painter afterwards.
 */
#include "sales/screenMainInvoice/ArticlePicture.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Every picture is drawn on a 100 x 100 grid, scaled into the card.
void cup(QPainter* p)
{
    p->setBrush(QColor(0x8D, 0x5B, 0x3E));
    QPainterPath body;
    body.moveTo(22, 40);
    body.lineTo(70, 40);
    body.lineTo(64, 80);
    body.quadTo(46, 88, 28, 80);
    body.closeSubpath();
    p->drawPath(body);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor(0x8D, 0x5B, 0x3E), 6));
    // Angles count in sixteenths of a degree: from -90 through 180 degrees draws the right half of
    // the ellipse, the cup's handle.
    p->drawArc(QRectF(60, 46, 22, 20), -90 * 16, 180 * 16);
    p->setPen(QPen(Theme::textMuted, 4, Qt::SolidLine, Qt::RoundCap));
    // Three equal wisps of steam, 12 units apart.
    for (qreal x : {36.0, 48.0, 60.0}) {
        QPainterPath steam;
        steam.moveTo(x - 4, 32);
        steam.cubicTo(x + 4, 26, x - 8, 18, x, 12);
        p->drawPath(steam);
    }
}

void bottle(QPainter* p)
{
    p->setBrush(QColor(0x2E, 0x9E, 0x5B));
    QPainterPath glass;
    glass.moveTo(43, 10);
    glass.lineTo(57, 10);
    glass.lineTo(57, 30);
    // The shoulder widens the 14-unit neck (43 to 57) to the 40-unit body (30 to 70). The left
    // side mirrors it about x = 50, so change both together.
    glass.quadTo(70, 38, 70, 52);
    glass.lineTo(70, 86);
    glass.quadTo(70, 92, 64, 92);
    glass.lineTo(36, 92);
    glass.quadTo(30, 92, 30, 86);
    glass.lineTo(30, 52);
    glass.quadTo(30, 38, 43, 30);
    glass.closeSubpath();
    p->drawPath(glass);
    p->setBrush(Theme::light);
    p->drawRoundedRect(QRectF(34, 56, 32, 20), 3, 3);
    // Drawn after the glass, so the cap covers the top 4 units of the neck.
    p->setBrush(Theme::danger);
    p->drawRect(QRectF(42, 6, 16, 8));
}

void apple(QPainter* p)
{
    p->setBrush(Theme::danger);
    QPainterPath fruit;
    fruit.moveTo(50, 32);
    // The two curves of the right half are mirrored about x = 50 by the two that follow.
    fruit.cubicTo(70, 18, 92, 34, 84, 62);
    fruit.cubicTo(78, 86, 62, 94, 50, 86);
    fruit.cubicTo(38, 94, 22, 86, 16, 62);
    fruit.cubicTo(8, 34, 30, 18, 50, 32);
    p->drawPath(fruit);
    p->setPen(QPen(QColor(0x6B, 0x4A, 0x2F), 5, Qt::SolidLine, Qt::RoundCap));
    p->drawLine(QPointF(50, 32), QPointF(54, 14));
    // Without this the leaf would get an outline in the stem's brown pen.
    p->setPen(Qt::NoPen);
    p->setBrush(Theme::primary);
    p->drawEllipse(QRectF(56, 12, 20, 10));
}

void loaf(QPainter* p)
{
    p->setBrush(Theme::accent);
    QPainterPath bread;
    bread.moveTo(12, 74);
    bread.cubicTo(8, 40, 30, 28, 50, 28);
    bread.cubicTo(70, 28, 92, 40, 88, 74);
    bread.quadTo(88, 80, 82, 80);
    bread.lineTo(18, 80);
    bread.quadTo(12, 80, 12, 74);
    p->drawPath(bread);
    p->setPen(QPen(QColor(0xB0, 0x72, 0x00), 4, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {32.0, 48.0, 64.0}) {
        p->drawLine(QPointF(x, 44), QPointF(x + 10, 60));
    }
}

void giftBox(QPainter* p)
{
    p->setBrush(QColor(0x4A, 0x7F, 0xC1));
    p->drawRect(QRectF(20, 44, 60, 44));
    p->setBrush(QColor(0x5B, 0x92, 0xD6));
    p->drawRect(QRectF(14, 32, 72, 14));
    // The ribbon comes after box and lid, since it has to lie over both.
    p->setBrush(Theme::accent);
    p->drawRect(QRectF(45, 32, 10, 56));
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(Theme::accent, 5));
    p->drawEllipse(QRectF(30, 16, 20, 16));
    p->drawEllipse(QRectF(50, 16, 20, 16));
}

} // namespace

void ArticlePicture::draw(QPainter* painter, const QRectF& area, int index)
{
    // The tile goes on to draw its title with the same painter, so the scaling must not outlast
    // this call.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::light);
    painter->drawRoundedRect(area, Theme::radius, Theme::radius);
    // The smaller side keeps the picture undistorted and centred. A 54 x 54 area gives a scale of
    // 0.54, so grid point 50 lands on the centre at 27.
    const qreal side = std::min(area.width(), area.height());
    painter->translate(area.center() - QPointF(side / 2, side / 2));
    painter->scale(side / 100, side / 100);
    switch (index) {
    case 1:
        cup(painter);
        break;
    case 2:
        bottle(painter);
        break;
    case 3:
        apple(painter);
        break;
    case 4:
        loaf(painter);
        break;
    case 5:
        giftBox(painter);
        break;
    // A number without a picture, such as 0, leaves the empty card. Tiles pick from 1 to kCount,
    // so a new picture needs both a case here and a matching kCount.
    default:
        break;
    }
    painter->restore();
}
