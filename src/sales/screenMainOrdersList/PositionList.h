#pragma once

#include "shell/ScrollList.h"

// The position tiles as a grid; a tap sends "openPositionOrders" {position_id, title}.
class PositionList : public ScrollList
{
    Q_OBJECT
public:
    explicit PositionList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
};
