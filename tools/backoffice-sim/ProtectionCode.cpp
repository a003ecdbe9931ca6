/*
 * Computes the protection code and the pieces of the QR value as pure functions without shared
 * state. `code` hashes the joined invoice fields, `decimal39` turns that hash into decimal digits,
 * and `twelveDigits` and `checkDigit` supply the rest. `totalTexts` lists spellings of a total
 * that can each be passed to `code` as its last part.
 */
#include "ProtectionCode.h"

#include <QCryptographicHash>

#include <charconv>
#include <cmath>

namespace {

// Units in the last place tried on either side of the two-decimal total: far more than the
// residue a sum of a receipt's lines leaves.
constexpr int kResidueUlps = 512;

// Gives the shortest digits that read back as the same double, without an exponent: 12.30 becomes
// "12.3" and 5 becomes "5".
QString plain(double value)
{
    if (value == 0) {
        value = 0; // no "-0"
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

} // namespace

QString ProtectionCode::code(const QString& taxNumber, const QString& issueTime, qint64 number,
                             const QString& premise, const QString& device,
                             const QString& totalText)
{
    const QString joined =
        taxNumber + issueTime + QString::number(number) + premise + device + totalText;
    // The hash is written in lower-case hexadecimal, the form `decimal39` accepts; upper-case
    // letters make that method return an empty text.
    return QString::fromLatin1(
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ProtectionCode::decimal39(const QString& hexCode)
{
    if (hexCode.size() != 32) {
        return {};
    }
    // Decimal digits, least significant first; each hexadecimal digit multiplies by 16.
    QList<int> digits{0};
    for (const QChar c : hexCode) {
        int carry = c.isDigit()                                        ? c.digitValue()
                    : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                                                                       : -1;
        if (carry < 0) {
            return {};
        }
        // Long multiplication over the decimal digits. For "ff", the first digit turns {0} into
        // {5,1}, which is 15; the second gives 5*16+15=95, then 1*16+9=25, leaving {5,5,2}, which
        // is 255.
        for (int& d : digits) {
            const int v = d * 16 + carry;
            d = v % 10;
            carry = v / 10;
        }
        while (carry > 0) {
            digits << carry % 10;
            carry /= 10;
        }
    }
    QString out;
    for (auto it = digits.crbegin(); it != digits.crend(); ++it) {
        out += QChar(u'0' + *it);
    }
    // The largest 128-bit value has 39 decimal digits, so padding is enough and nothing is cut
    // off.
    return out.rightJustified(39, QLatin1Char('0'));
}

QString ProtectionCode::twelveDigits(const QString& issueTime)
{
    // Characters 3-4, 6-7, 9-10, 12-13, 15-16 and 18-19, counted from 1.
    QString out;
    // Offsets count from 0: "2024-03-05 14:07:09" gives "240305140709".
    for (const int at : {2, 5, 8, 11, 14, 17}) {
        out += issueTime.mid(at, 2);
    }
    return out;
}

int ProtectionCode::checkDigit(const QString& digits)
{
    int sum = 0;
    for (const QChar c : digits) {
        // Expects digits throughout, since `digitValue` is -1 for other characters. "240305140709"
        // sums to 35, so its check digit is 5.
        sum += c.digitValue();
    }
    return sum % 10;
}

QStringList ProtectionCode::totalTexts(const QString& twoDecimals)
{
    bool ok = false;
    const double value = twoDecimals.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return {};
    }
    QStringList out{plain(value)};
    double below = value;
    double above = value;
    // Steps outward one representable double at a time, so the plain value comes first and nearer
    // candidates precede farther ones. For 0.3 the first step up is 0.30000000000000004, which is
    // what 0.1 + 0.2 yields.
    for (int i = 0; i < kResidueUlps; ++i) {
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
        out << plain(below) << plain(above);
    }
    return out;
}
