/*
 * Builds a QFont of the theme's family for a size and weight.
 */
#include "ui/Theme.h"

namespace Theme {

QFont font(qreal pixelSize, bool bold)
{
    QFont f(fontFamily);
    // QFont needs a pixel size above 0, so 0.4 becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace Theme
