#pragma once

#include "shell/ScrollListItem.h"

// A partner search result, 330 x 50: the title and, beneath it, the second title or else the
// address with postal code and town. A tap sends "itemSelected" with its record.
class PartnerListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 330;
    static constexpr qreal H = 50;

    PartnerListItem(int index, const QVariantMap& record);
    QString tapEventType() const override { return QStringLiteral("itemSelected"); }
    QVariantMap tapEventParams() const override { return _itemData(); }
    QString secondLine() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
