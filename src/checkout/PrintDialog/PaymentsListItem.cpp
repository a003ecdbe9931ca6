/*
 * Lays out one entered payment as two text fields side by side, title left and formatted total
 * right, above a thin line along the bottom edge.
 */
#include "checkout/PrintDialog/PaymentsListItem.h"

#include "core/FormatHelper.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

PaymentsListItem::PaymentsListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 1)
{
    auto* t = new TextField(this);
    t->setName(QStringLiteral("title_txt"));
    t->setFontSize(Theme::fontSmall + 2);
    t->setBox(W * 0.6, H);
    t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setHtmlText(record.value(QStringLiteral("payment_title")).toString());
    t->setPos(Theme::spacing, 0);
    auto* total = new TextField(this);
    total->setName(QStringLiteral("total_txt"));
    total->setFontSize(Theme::fontSmall + 2);
    // The title takes 0 to 198 of the 330 width. The total starts one spacing after that and is
    // two spacings narrower than the rest, so one spacing stays free on the right.
    total->setBox(W * 0.4 - 2 * Theme::spacing, H);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setText(FormatHelper::_formatPrice(record.value(QStringLiteral("total")), 2));
    total->setPos(W * 0.6 + Theme::spacing, 0);
}

void PaymentsListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->fillRect(QRectF(0, H - 1, W, 1), Theme::border);
}
