#pragma once

#include "shell/ScrollList.h"

// The documents list: one DocumentListItem per row, stacked 50 units apart; passes each row's
// "buttonTapped" on as its own.
class DocumentList : public ScrollList
{
    Q_OBJECT
public:
    explicit DocumentList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
};
