#pragma once

#include "shell/ScrollList.h"

// Documents of the return-references slide: the search results (no delete buttons) or the
// chosen references (with them). "itemSelected" with a row's record; a row's delete button
// removes the row (not while the list moves).
class VoidPartList : public ScrollList
{
    Q_OBJECT
public:
    explicit VoidPartList(const QRectF& bounds, QGraphicsItem* parent = nullptr);
    void _populateList(const QVariantList& records, bool deletable = false);
    ScrollListItem* _addItem(const QVariantMap& record, bool deletable = false,
                             bool animate = false, bool focus = false);
    QVariantList _getList() const;

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;

private:
    bool m_nextDeletable = false;
};
