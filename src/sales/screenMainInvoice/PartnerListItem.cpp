/*
 * Paints one row of the partner results, with one or two lines of text depending on what the
 * record holds. The text is read from the item's record at each paint, so the row keeps no copy of
 * its own.
 */
#include "sales/screenMainInvoice/PartnerListItem.h"

#include "ui/Theme.h"

#include <QPainter>

PartnerListItem::PartnerListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 3)
{
}

// Empty when there is neither a second title nor an address, even if a town is known. Otherwise it
// gives, for example, "Glavna 1, 1000 Ljubljana".
QString PartnerListItem::secondLine() const
{
    const QVariantMap& r = _itemData();
    const QString title2 = r.value(QStringLiteral("title2")).toString();
    if (!title2.isEmpty()) {
        return title2;
    }
    const QString address = r.value(QStringLiteral("address")).toString();
    if (address.isEmpty()) {
        return {};
    }
    return address + QStringLiteral(", ") + r.value(QStringLiteral("zip")).toString() +
           QStringLiteral(" ") + r.value(QStringLiteral("city")).toString();
}

void PartnerListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->fillRect(QRectF(0, 0, W, H), currentFrame() == 1 ? Theme::panel : Theme::panelPressed);
    p->fillRect(QRectF(0, H - 1, W, 1), Theme::border);
    const QString second = secondLine();
    p->setPen(Theme::textOnDark);
    p->setFont(Theme::font(Theme::fontBody - 1, true));
    // A lone title is centred over the full height of 50. With a second line it takes y 4 to 26
    // and the other 26 to 46, clear of the border at 49.
    const QRectF first = second.isEmpty() ? QRectF(Theme::padding, 0, W - 2 * Theme::padding, H)
                                          : QRectF(Theme::padding, 4, W - 2 * Theme::padding, 22);
    p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(_itemData().value(QStringLiteral("title")).toString(),
                                            Qt::ElideRight, static_cast<int>(first.width())));
    if (!second.isEmpty()) {
        p->setPen(Theme::textMuted);
        p->setFont(Theme::font(Theme::fontSmall));
        const QRectF r(Theme::padding, 26, W - 2 * Theme::padding, 20);
        p->drawText(
            r, Qt::AlignLeft | Qt::AlignVCenter,
            p->fontMetrics().elidedText(second, Qt::ElideRight, static_cast<int>(r.width())));
    }
}
