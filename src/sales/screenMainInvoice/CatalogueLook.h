#pragma once

#include <QColor>
#include <QString>

// Colours of catalogue items from the back office's RRGGBB text and its contrast answer.
namespace CatalogueLook {

// The colour of six hexadecimal digits, or an invalid colour for none.
QColor tint(const QString& rrggbb);
// True when the colour asks for dark text ("dark" of the contrast rule).
bool wantsDarkText(const QColor& colour);

} // namespace CatalogueLook
