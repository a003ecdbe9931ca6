#pragma once

#include "shell/ScrollListItem.h"

// A payment entered: its type's title and its total, always with two decimals.
class PaymentsListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 330;
    static constexpr qreal H = 30;
    PaymentsListItem(int index, const QVariantMap& record);

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
