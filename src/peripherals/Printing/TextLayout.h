#pragma once

#include "peripherals/Printing/TemplateBlock.h"

#include <QString>

// The column layout of a text block, shared by the three output modes: the value cut to its
// columns and the fill around it by the alignment.
struct TextLayout
{
    bool yields = false;    // false: empty="false" with an empty value, nothing at all
    bool columns = false;   // cols above 0
    bool knownAlign = true; // with columns: align is left, center or right
    bool endsLine = false;  // with columns and empty="false"
    QString before;
    QString value;
    QString after;
    QString align;

    static TextLayout of(const TemplateBlock& block, const QString& value);
};
