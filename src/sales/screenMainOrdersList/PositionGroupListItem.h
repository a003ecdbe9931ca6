#pragma once

#include "shell/ScrollListItem.h"

// A position group tab, 58 x 160; a tap on a tab that is not selected sends "categoryChange"
// {id, group_id, title}.
class PositionGroupListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 58;
    static constexpr qreal H = 160;
    PositionGroupListItem(int index, const QVariantMap& record);
    const QVariantMap& _groupData() const { return _itemData(); }
    QString tapEventType() const override { return QStringLiteral("categoryChange"); }
    QVariantMap tapEventParams() const override;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
