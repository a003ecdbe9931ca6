#pragma once

#include "shell/ScrollList.h"

// The encoding picker's list: one EncodingListItem per offered encoding, in their order; a
// tap on a row sends "itemSelected" with its record.
class EncodingList : public ScrollList
{
    Q_OBJECT
public:
    explicit EncodingList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
};
