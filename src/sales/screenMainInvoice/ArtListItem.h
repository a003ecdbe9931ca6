#pragma once

#include "shell/ScrollListItem.h"

// An article tile, 210 x 68, tinted by its category colour; every tap sends "addArticle"
// {art_data}.
class ArtListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 210;
    static constexpr qreal H = 68;

    ArtListItem(int index, const QVariantMap& record);
    const QVariantMap& _artData() const { return _itemData(); }
    QString tapEventType() const override { return QStringLiteral("addArticle"); }
    QVariantMap tapEventParams() const override;
    QColor textColor() const;
    QColor backgroundColor() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
