#pragma once

#include "shell/ScrollListItem.h"

// A category tab, 58 x 160: frame 1 normal, 2 selected. A tap on a tab that is not selected
// sends "categoryChange" {id, cat_id}.
class CatsListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 58;
    static constexpr qreal H = 160;

    CatsListItem(int index, const QVariantMap& record);
    const QVariantMap& _catData() const { return _itemData(); }
    QString tapEventType() const override { return QStringLiteral("categoryChange"); }
    QVariantMap tapEventParams() const override;
    QColor textColor() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
