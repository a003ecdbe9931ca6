/*
 * Works out what one keypad key does to an amount by editing text rather than doing arithmetic.
 * The amount is written as a string of cents, the key changes that string, and the string gets its
 * point and sign back and is parsed into a double. Nothing is kept between keys: the amount and
 * the replace flag belong to the caller and must be passed in again with the next key.
 */
#include "shell/Keyboards/KeypadAmountEntry.h"

#include "core/NumberText.h"

#include <cmath>

namespace {

bool isDigitKey(const QString& key)
{
    if (key == QLatin1String("00")) {
        return true;
    }
    return key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 128;
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

QString withoutLeadingZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == QLatin1Char('0')) {
        ++i;
    }
    return digits.mid(i);
}

} // namespace

// 9.995 gives the digits "999" and a third decimal of 5, so the carry makes "1000". 0.05 gives
// "005": leading zeros stay.
QString KeypadAmountEntry::centsDigits(double amount)
{
    if (amount == 0 || !std::isfinite(amount)) {
        return {};
    }
    // Round the decimal text, not the binary value, so 1.005 becomes 1.01 as it reads.
    const QString text = NumberText::fromDouble(std::fabs(amount));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    while (frac.size() < 3) {
        frac += QLatin1Char('0');
    }
    QString digits = whole + frac.left(2);
    if (frac.at(2) >= QLatin1Char('5')) {
        digits = incremented(digits);
    }
    return digits;
}

void KeypadAmountEntry::_apply(double& amount, bool& replace, const QString& key)
{
    const bool isSign = key == QLatin1String("-");
    const bool isClear = key == QLatin1String("Clear");
    const bool isDel = key == QLatin1String("Del");

    // The sign is taken before a replacing key empties the amount: retyping a negative
    // amount keeps it negative.
    bool negative = amount < 0;
    double value = amount;
    if (replace && !isSign && !isClear && !isDel) {
        value = 0;
    }
    replace = false;

    QString digits = centsDigits(value);
    if (isSign) {
        negative = !negative;
    } else if (isClear) {
        digits = QStringLiteral("0");
    } else if (isDel) {
        digits.chop(1);
    } else if (isDigitKey(key)) {
        const QString longer = digits + key;
        // Leading zeros don't count towards the limit of 12 digits. "00" is taken whole or refused
        // whole.
        if (withoutLeadingZeros(longer).size() > kMaxIntegerDigits + 2) {
            return;
        }
        digits = longer;
    }

    // Guarantees a digit before the point: "5" becomes "005" and then 0.05, and an emptied string
    // becomes 0.00.
    while (digits.size() < 3) {
        digits.prepend(QLatin1Char('0'));
    }
    QString text = digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
    if (negative) {
        text.prepend(QLatin1Char('-'));
    }
    const double result = text.toDouble();
    // Minus zero equals zero, so "-" pressed on an empty amount leaves no sign behind for the next
    // digit.
    amount = result == 0 ? 0.0 : result;
}
