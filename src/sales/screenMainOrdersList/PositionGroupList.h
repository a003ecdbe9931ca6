#pragma once

#include "shell/ScrollList.h"

// The column of position group tabs; a tap on a tab that is not selected makes it the only
// selected one and sends "updatePositionsList" {group_id, title}.
class PositionGroupList : public ScrollList
{
    Q_OBJECT
public:
    explicit PositionGroupList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    void itemTapped(ScrollListItem* item, const CustomEvent& event) override;
};
