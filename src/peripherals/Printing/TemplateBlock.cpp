#include "peripherals/Printing/TemplateBlock.h"

int TemplateBlock::number(const QString& name, int fallback) const
{
    const QString text = args.value(name);
    qint64 n = 0;
    qsizetype i = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        if (n > 1000000)
            break;
    }
    return n > 0 ? static_cast<int>(n) : fallback;
}
