#pragma once

#include <QString>

// The one rule by which an amount field turns numeric-keypad keys into its amount: the first
// digit (or "00") after opening replaces the value, digits enter from the right with two
// decimals, "-" turns the sign over, "Clear" and "Del" work on the digits shown.
class KeypadAmountEntry
{
public:
    // Integer digits an amount may reach by typing; beyond this a double no longer holds
    // every cent, so further digits are not taken.
    static constexpr int kMaxIntegerDigits = 10;

    // Applies one key ("0" ... "9", "00", "-", "Del", "Clear") to the owner's amount and
    // replace flag. A negative zero comes out as zero. Unknown keys change nothing but the
    // replace flag, like any non-replacing key.
    static void _apply(double& amount, bool& replace, const QString& key);

    // The amount written with exactly two decimals, without the point and without a sign
    // ("" for zero), as the rule types on it. Exposed for the owners' tests.
    static QString centsDigits(double amount);
};
