#pragma once

#include <QString>

// Check digits of the numbers the demo data hands out.
class Checksums
{
public:
    // Slovene tax number: seven digits and a mod-11 check digit (weights 8 to 2); empty when
    // the seven digits have no valid check digit.
    static QString taxNumber(const QString& sevenDigits);
    static bool isValidTaxNumber(const QString& eightDigits);
    // EAN-13 from its first twelve digits.
    static QString ean13(const QString& twelveDigits);
    static bool isValidEan13(const QString& code);
};
