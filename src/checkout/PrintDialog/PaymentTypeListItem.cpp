/*
 * Draws one row of the payment-type list: a title field over a rounded panel whose colour follows
 * the item's current frame. The title is set once in the constructor, while the look is chosen
 * again at each paint.
 */
#include "checkout/PrintDialog/PaymentTypeListItem.h"

#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

PaymentTypeListItem::PaymentTypeListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H)
{
    auto* t = new TextField(this);
    t->setName(QStringLiteral("title_txt"));
    t->setFontSize(Theme::fontBody);
    t->setBox(W - 2 * Theme::padding, H);
    t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setHtmlText(record.value(QStringLiteral("title")).toString());
    t->setPos(Theme::padding, 0);
}

void PaymentTypeListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    // The raised panel is the fallback for frames other than 2 and 3.
    QColor fill = Theme::panelRaised;
    if (currentFrame() == 3) {
        fill = Theme::accent.darker(160);
    } else if (currentFrame() == 2) {
        fill = Theme::panelPressed;
    }
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(QRectF(2, 2, W - 4, H - 4), Theme::radius, Theme::radius);
    if (currentFrame() == 3) {
        p->setBrush(Theme::accent);
        // With H 50 the bar runs from y 8 to y 42, centred in the row.
        p->drawRect(QRectF(2, 8, 4, H - 16));
    }
}
