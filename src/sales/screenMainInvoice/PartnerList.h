#pragma once

#include "shell/ScrollList.h"

// The partner search results, 50 apart; a tap on a row sends "itemSelected" with its record.
class PartnerList : public ScrollList
{
    Q_OBJECT
public:
    explicit PartnerList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
};
