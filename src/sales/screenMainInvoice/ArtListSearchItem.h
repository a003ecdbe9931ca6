#pragma once

#include "shell/ScrollListItem.h"

// A search result row, 218 x 68 (as wide as its list): bar code, code, title and gross price;
// frame 2 while pressed; every tap sends "addArticle" {art_data}.
class ArtListSearchItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 218;
    static constexpr qreal H = 68;

    ArtListSearchItem(int index, const QVariantMap& record, qreal width = W);
    const QVariantMap& _artData() const { return _itemData(); }
    QString tapEventType() const override { return QStringLiteral("addArticle"); }
    QVariantMap tapEventParams() const override;
    // The four texts as shown.
    QString barCodeText() const;
    QString codeText() const;
    QString titleText() const;
    QString priceText() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    qreal m_width;
};
