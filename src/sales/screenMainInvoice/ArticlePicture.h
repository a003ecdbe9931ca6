#pragma once

#include <QRectF>

class QPainter;

// The pictures an article tile with an image shows, drawn in code from the palette: a cup, a
// bottle, an apple, a loaf and a gift box. The article's own image file is not read; the tile
// picks one of these at random.
class ArticlePicture
{
public:
    static constexpr int kCount = 5;

    // Draws picture `index` (1 to kCount) into `area`: a light rounded card with the picture
    // centred on it. Any other index draws the empty card.
    static void draw(QPainter* painter, const QRectF& area, int index);
};
