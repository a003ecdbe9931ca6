/*
 * Converts a block's attributes into typed values: attrs() does so once, with number() for the
 * numeric ones, and keeps the result until argsChanged().
 */
#include "peripherals/Printing/TemplateBlock.h"

int TemplateBlock::number(const QString& name, int fallback) const
{
    const QString text = args.value(name);
    qint64 n = 0;
    qsizetype i = 0;
    // Only ASCII digits count, since isDigit() also accepts other scripts. "42mm" gives 42 and
    // "-5" the fallback. Stopping once n passes 1000000 keeps it below 10000010, so the cast to
    // int can't overflow.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        if (n > 1000000)
            break;
    }
    return n > 0 ? static_cast<int>(n) : fallback;
}

const TemplateBlock::Attrs& TemplateBlock::attrs() const
{
    // Copies of a block share this result; resetting it in one copy leaves the others as they are.
    if (!m_attrs) {
        auto a = std::make_shared<Attrs>();
        a->cols = number(QStringLiteral("cols"), 0);
        a->align = arg(QStringLiteral("align"), a->align);
        a->style = arg(QStringLiteral("style"));
        a->size = arg(QStringLiteral("size"), a->size);
        a->fill = arg(QStringLiteral("space_value"), a->fill);
        a->hideEmpty = arg(QStringLiteral("empty")) == QLatin1String("false");
        a->type = number(QStringLiteral("type"), 1);
        // The size attribute is read both as a word and as a number: "big" leaves codeSize at 4,
        // while "6" makes sizeKind Other.
        a->codeSize = number(QStringLiteral("size"), 4);
        a->kind = tag == QLatin1String("text")       ? Kind::Text
                  : tag == QLatin1String("new_line") ? Kind::NewLine
                  : tag == QLatin1String("barcode")  ? Kind::Barcode
                                                     : Kind::Other;
        a->alignKind = a->align == QLatin1String("left")     ? Align::Left
                       : a->align == QLatin1String("center") ? Align::Center
                       : a->align == QLatin1String("right")  ? Align::Right
                                                             : Align::Other;
        a->sizeKind = a->size == QLatin1String("normal")  ? Size::Normal
                      : a->size == QLatin1String("big")   ? Size::Big
                      : a->size == QLatin1String("small") ? Size::Small
                                                          : Size::Other;
        a->bold = a->style == QLatin1String("bold");
        m_attrs = std::move(a);
    }
    return *m_attrs;
}
