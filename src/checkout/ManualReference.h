#pragma once

#include "checkout/VoidPartReference.h"

#include <QString>

// The check of a reference typed by hand: a number "premise-device-number" and a date and time
// in the order and separator of `date_format` (the form the slide's example shows). The date
// must be a real calendar date, the time within 00:00:00 and 23:59:59, the number above 0.
class ManualReference
{
public:
    enum class Field { None, Number, DateTime };
    struct Result
    {
        Field failed = Field::None;
        VoidPartReference reference;
    };
    static Result check(const QString& numberText, const QString& dateTimeText);
};
