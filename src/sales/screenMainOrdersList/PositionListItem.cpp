/*
 * Paints a position as a rounded tile and supplies the id and title that a tap carries. The
 * record's colour decides both the fill and, through textColor, the text; without a valid one the
 * tile is white.
 */
#include "sales/screenMainOrdersList/PositionListItem.h"

#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/CatalogueLook.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextDocumentFragment>

PositionListItem::PositionListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 2)
{
}

// Group "Hall" and title "Table 4" give "Hall / Table 4"; without a group title the title stands
// alone. Markup is passed on as stored, whereas paint strips it and draws the title without its
// group.
QString PositionListItem::tappedTitle() const
{
    const QString group = _itemData().value(QStringLiteral("group_title")).toString();
    const QString title = _itemData().value(QStringLiteral("title")).toString();
    return group.isEmpty() ? title : group + QStringLiteral(" / ") + title;
}

QVariantMap PositionListItem::tapEventParams() const
{
    return {
        {QStringLiteral("position_id"), ArtData::number(_itemData().value(QStringLiteral("id")))},
        {QStringLiteral("title"), tappedTitle()}};
}

QColor PositionListItem::textColor() const
{
    const QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    if (!c.isValid()) {
        return Theme::textOnLight;
    }
    return CatalogueLook::wantsDarkText(c) ? QColor(0x66, 0x66, 0x66) : QColor(Qt::white);
}

void PositionListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, W, H).adjusted(3, 3, -3, -3);
    const bool pressed = currentFrame() == 2;
    QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    p->setPen(Qt::NoPen);
    // An opaque base comes first, so the half-transparent tint below mixes with the theme's
    // background and not with whatever lies behind the tile.
    p->setBrush(Theme::background);
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    if (c.isValid()) {
        // Pressing makes a tinted tile fainter, from 0.5 to 0.4, while an untinted one turns from
        // white to light blue.
        c.setAlphaF(pressed ? 0.4 : 0.5);
        p->setBrush(c);
    } else {
        p->setBrush(pressed ? QColor(0xD3, 0xEB, 0xF6) : QColor(Qt::white));
    }
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    p->setPen(textColor());
    p->setFont(Theme::font(Theme::fontBody - 1, true));
    p->drawText(
        r.adjusted(10, 2, -10, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
        QTextDocumentFragment::fromHtml(_itemData().value(QStringLiteral("title")).toString())
            .toPlainText());
}
