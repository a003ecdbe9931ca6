#pragma once

#include <QString>
#include <QStringList>

// The authority's side of the protection code (ZOI) and the QR value, written apart from the
// register's so that a wrong computation there does not pass unseen:
//   code = MD5 hex of tax number + issue time + invoice number + premise + device + total,
//   QR   = the code as a 39-digit decimal + tax number + twelve issue-time digits + check digit.
class ProtectionCode
{
public:
    static QString code(const QString& taxNumber, const QString& issueTime, qint64 number,
                        const QString& premise, const QString& device, const QString& totalText);

    // The code's value as a decimal of 39 digits, zero-padded; empty for anything but 32
    // hexadecimal digits.
    static QString decimal39(const QString& hexCode);
    // Year, month, day, hour, minute and second of "yyyy-MM-dd HH:mm:ss", two digits each.
    static QString twelveDigits(const QString& issueTime);
    // The sum of the digits modulo 10.
    static int checkDigit(const QString& digits);

    // The texts a register may have joined for a total that the request gives with two
    // decimals: the register joins the sum of its lines in reals, written shortest, so it can
    // differ from the two-decimal value by a rounding residue of a few units in the last place.
    static QStringList totalTexts(const QString& twoDecimals);
};
