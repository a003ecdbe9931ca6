#pragma once

#include "shell/ScrollListItem.h"

// An article tile, 210 x 68, tinted by its category colour; every tap sends "addArticle"
// {art_data}. A tile whose record names an image shows an image area with one of the
// ArticlePicture pictures, picked at random, and its title beside it.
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
    bool hasImage() const { return m_picture > 0; }
    // 1 to ArticlePicture::kCount for a tile with an image, else 0.
    int picture() const { return m_picture; }
    QRectF imageRect() const;
    // Where the title is drawn: the text field of tiles with or without an image.
    QRectF titleRect() const;
    QString titleText() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int m_picture = 0;
};
