#include "sales/screenMainInvoice/ArtListItem.h"

#include "core/FormatHelper.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/CatalogueLook.h"
#include "ui/TextMarkup.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextDocumentFragment>

ArtListItem::ArtListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 2)
{
}

QVariantMap ArtListItem::tapEventParams() const
{
    return {{QStringLiteral("art_data"), _itemData()}};
}

QColor ArtListItem::textColor() const
{
    const QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    if (!c.isValid()) {
        return Theme::textOnLight;
    }
    return CatalogueLook::wantsDarkText(c) ? QColor(0x66, 0x66, 0x66) : QColor(Qt::white);
}

QColor ArtListItem::backgroundColor() const
{
    const bool pressed = currentFrame() == 2;
    QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    if (!c.isValid()) {
        return pressed ? QColor(0xD3, 0xEB, 0xF6) : QColor(Qt::white);
    }
    c.setAlphaF(pressed ? 0.7 : 0.8);
    return c;
}

void ArtListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, W, H).adjusted(3, 3, -3, -3);
    p->setPen(Qt::NoPen);
    p->setBrush(Theme::background);
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    p->setBrush(backgroundColor());
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    p->setPen(textColor());
    p->setFont(Theme::font(Theme::fontSmall + 1, true));
    const QString title =
        QTextDocumentFragment::fromHtml(_itemData().value(QStringLiteral("title")).toString())
            .toPlainText();
    p->drawText(r.adjusted(10, 4, -10, -22), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                title);
    p->setFont(Theme::font(Theme::fontSmall - 1));
    QColor muted = textColor();
    muted.setAlphaF(0.75);
    p->setPen(muted);
    p->drawText(r.adjusted(10, 0, -10, -5), Qt::AlignRight | Qt::AlignBottom,
                FormatHelper::_formatPrice(_itemData().value(QStringLiteral("price")),
                                           ArtData::precision()));
}
