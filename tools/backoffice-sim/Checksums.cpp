/*
 * Computes check digits from the leading digits, and validates a full number by computing it again
 * and comparing.
 */
#include "Checksums.h"

QString Checksums::taxNumber(const QString& sevenDigits)
{
    if (sevenDigits.size() != 7) {
        return {};
    }
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        if (!sevenDigits.at(i).isDigit()) {
            return {};
        }
        // For 1234567 the weighted sum is 112, the remainder by 11 is 2 and the check digit 9,
        // giving 12345679.
        sum += sevenDigits.at(i).digitValue() * (8 - i);
    }
    int check = 11 - sum % 11;
    if (check == 11) {
        return {}; // such numbers are not issued
    }
    if (check == 10) {
        check = 0;
    }
    return sevenDigits + QString::number(check);
}

bool Checksums::isValidTaxNumber(const QString& eightDigits)
{
    // Non-digits make taxNumber() return empty, which cannot equal eight characters.
    return eightDigits.size() == 8 && taxNumber(eightDigits.left(7)) == eightDigits;
}

QString Checksums::ean13(const QString& twelveDigits)
{
    if (twelveDigits.size() != 12) {
        return {};
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!twelveDigits.at(i).isDigit()) {
            return {};
        }
        sum += twelveDigits.at(i).digitValue() * (i % 2 ? 3 : 1);
    }
    // For 123456789012 the sum is 92, so the digit is 8. The outer remainder turns 10 into 0.
    return twelveDigits + QString::number((10 - sum % 10) % 10);
}

bool Checksums::isValidEan13(const QString& code)
{
    return code.size() == 13 && ean13(code.left(12)) == code;
}
