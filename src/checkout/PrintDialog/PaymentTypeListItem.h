#pragma once

#include "shell/ScrollListItem.h"

// A row of the payment-type list: the type's title; a normal and a selected look.
class PaymentTypeListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 330;
    static constexpr qreal H = 50;
    PaymentTypeListItem(int index, const QVariantMap& record);
    QString tapEventType() const override { return QStringLiteral("itemSelected"); }
    QVariantMap tapEventParams() const override { return _itemData(); }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
