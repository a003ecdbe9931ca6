#include "peripherals/Printing/TextLayout.h"

#include <cmath>

TextLayout TextLayout::of(const TemplateBlock& block, const QString& value)
{
    TextLayout out;
    const bool hideEmpty = block.arg(QStringLiteral("empty")) == QLatin1String("false");
    out.align = block.arg(QStringLiteral("align"), QStringLiteral("left"));
    if (hideEmpty && value.isEmpty())
        return out;
    out.yields = true;
    const int cols = block.number(QStringLiteral("cols"), 0);
    if (cols <= 0) {
        out.value = value;
        return out;
    }
    out.columns = true;
    out.endsLine = hideEmpty;
    out.value = value.left(cols);
    const auto length = static_cast<int>(out.value.size());
    const QString fill = block.arg(QStringLiteral("space_value"), QStringLiteral(" "));
    if (out.align == QLatin1String("left")) {
        out.after = fill.repeated(cols - length);
    } else if (out.align == QLatin1String("right")) {
        out.before = fill.repeated(cols - length);
    } else if (out.align == QLatin1String("center")) {
        const int lead = static_cast<int>(std::floor(cols / 2.0 - length / 2.0));
        out.before = fill.repeated(lead);
        out.after = fill.repeated(cols - lead - length);
    } else {
        out.knownAlign = false;
        out.value.clear();
    }
    return out;
}
