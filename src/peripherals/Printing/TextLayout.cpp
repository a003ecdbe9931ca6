/*
 * Lays a text value out in a fixed number of columns: cuts it to fit, then adds the missing
 * columns as fill before it, after it or on both sides.
 */
#include "peripherals/Printing/TextLayout.h"

#include <cmath>

TextLayout TextLayout::of(const TemplateBlock& block, const QString& value)
{
    TextLayout out;
    const TemplateBlock::Attrs& a = block.attrs();
    const bool hideEmpty = a.hideEmpty;
    out.align = a.align;
    if (hideEmpty && value.isEmpty())
        return out;
    out.yields = true;
    const int cols = a.cols;
    if (cols <= 0) {
        out.value = value;
        return out;
    }
    out.columns = true;
    out.endsLine = hideEmpty;
    // Cutting first keeps cols - length at 0 or more for the fills below.
    out.value = value.left(cols);
    const auto length = static_cast<int>(out.value.size());
    const QString& fill = a.fill;
    if (a.alignKind == TemplateBlock::Align::Left) {
        out.after = fill.repeated(cols - length);
    } else if (a.alignKind == TemplateBlock::Align::Right) {
        out.before = fill.repeated(cols - length);
    } else if (a.alignKind == TemplateBlock::Align::Center) {
        // An odd remainder goes after the value: with cols 10 and 3 characters, 5 - 1.5 floors to
        // 3 before and leaves 4 after.
        const int lead = static_cast<int>(std::floor(cols / 2.0 - length / 2.0));
        out.before = fill.repeated(lead);
        out.after = fill.repeated(cols - lead - length);
    } else {
        out.knownAlign = false;
        out.value.clear();
    }
    return out;
}
