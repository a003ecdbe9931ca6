#pragma once

#include <QString>

// The entry rule of whole percentages on the numeric keypad (a line's discount, the document
// discount): the first digit after opening replaces the value, "-" turns the sign over, the
// value stays within -100..100.
class KeypadPercentEntry
{
public:
    // Applies one key ("0" ... "9", "00", "-", "Del", "Clear") to `value` and the reset flag.
    static void _apply(double& value, bool& reset, const QString& key);
};
