#pragma once

#include "shell/ScrollListItem.h"

// A position tile, 210 x 68, tinted by its colour; a tap sends "openPositionOrders"
// {position_id, title} with the group title in front when the positions are grouped.
class PositionListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 210;
    static constexpr qreal H = 68;
    PositionListItem(int index, const QVariantMap& record);
    const QVariantMap& _positionData() const { return _itemData(); }
    QString tapEventType() const override { return QStringLiteral("openPositionOrders"); }
    QVariantMap tapEventParams() const override;
    QString tappedTitle() const;
    QColor textColor() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
