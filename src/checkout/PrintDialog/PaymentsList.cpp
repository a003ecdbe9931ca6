/*
 * Gives a stacked scroll list its row type: makeItem turns a payment record into a new
 * PaymentsListItem.
 */
#include "checkout/PrintDialog/PaymentsList.h"

#include "checkout/PrintDialog/PaymentsListItem.h"

PaymentsList::PaymentsList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
    setName(QStringLiteral("payments_list"));
}

ScrollListItem* PaymentsList::makeItem(int index, const QVariantMap& record)
{
    return new PaymentsListItem(index, record);
}
