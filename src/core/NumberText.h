#pragma once

#include <QString>
#include <QVariant>

// The one number-to-text helper of the register: the shortest decimal text that reads back as
// the same 64-bit number, always in plain notation (100000 is "100000", 1e-7 is "0.0000001").
// Integers have no decimal point; negative zero is "0"; NaN is "NaN", infinities "Infinity" and
// "-Infinity".
class NumberText
{
public:
    static QString fromDouble(double value);
    // Numbers as fromDouble, integers as their digits, text unchanged, null as the empty text.
    static QString fromVariant(const QVariant& value);
};
