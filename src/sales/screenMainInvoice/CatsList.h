#pragma once

#include "shell/ScrollList.h"

// The column of category tabs; a tap on a tab that is not selected makes it the only selected
// one and sends "updateArtList" {cat_id}.
class CatsList : public ScrollList
{
    Q_OBJECT
public:
    static inline const QString UPDATE_ART_LIST = QStringLiteral("updateArtList");
    explicit CatsList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    void itemTapped(ScrollListItem* item, const CustomEvent& event) override;
};
