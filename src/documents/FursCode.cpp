/*
 * Computes the codes that tie a receipt to the tax authority. zoi hashes the joined invoice fields
 * into hexadecimal text; qrValue converts such text through hexToDecimal and appends the tax
 * number, the issue time and a check digit. Both need the same issue time and tax number, or the
 * printed value does not match the code. Unusable hexadecimal input gives an empty string.
 */
#include "documents/FursCode.h"

#include "core/NumberText.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include <QCryptographicHash>
#include <QList>

namespace {
// The largest 128-bit value is about 3.4 * 10^38 and so has 39 decimal digits; 32 hexadecimal
// digits are those 128 bits.
constexpr int kCodeDigits = 39;
constexpr int kMaxHexDigits = 32;
} // namespace

QString FursCode::taxNumber()
{
    return taxNumber(Settings::text(SettingsKeys::company_vat_num));
}

QString FursCode::taxNumber(const QString& vatSetting)
{
    // Blanks go first, so that a prefix written "S I" is caught too: "SI 123 456" gives "123456".
    QString out = vatSetting;
    out.remove(QLatin1Char(' '));
    out.remove(QStringLiteral("SI"));
    return out;
}

QString FursCode::zoi(const QString& taxNumber, const QString& issueTime, qint64 invoiceNumber,
                      const QString& premisePrefix, const QString& devicePrefix, double total)
{
    const QString joined = taxNumber + issueTime + NumberText::fromVariant(invoiceNumber) +
                           premisePrefix + devicePrefix + NumberText::fromDouble(total);
    return QString::fromLatin1(
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString FursCode::hexToDecimal(const QString& hex)
{
    if (hex.isEmpty()) {
        return {};
    }
    // Little-endian base-10^9 limbs; each hex digit multiplies by 16 and adds.
    QList<quint32> limbs{0};
    constexpr quint64 kBase = 1000000000ULL;
    for (const QChar c : hex) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0) {
            return {};
        }
        // A limb below 10^9 times 16 plus a carry of at most 15 fits 64 bits easily: 999999999
        // with carry 15 gives 15999999999, so the limb stays 999999999 and 15 is carried on.
        quint64 carry = static_cast<quint64>(digit);
        for (quint32& limb : limbs) {
            const quint64 v = static_cast<quint64>(limb) * 16 + carry;
            limb = static_cast<quint32>(v % kBase);
            carry = v / kBase;
        }
        while (carry > 0) {
            limbs.append(static_cast<quint32>(carry % kBase));
            carry /= kBase;
        }
    }
    QString out = NumberText::fromVariant(static_cast<qint64>(limbs.last()));
    // Lower limbs need their leading zeros: 5 and 1, low to high, read 1000000005 and not 15.
    for (qsizetype i = limbs.size() - 2; i >= 0; --i) {
        out += NumberText::fromVariant(static_cast<qint64>(limbs.at(i)))
                   .rightJustified(9, QLatin1Char('0'));
    }
    return out;
}

QString FursCode::qrValue(const QString& zoi, const QString& issueTime, const QString& taxNumber)
{
    QString hex = zoi;
    hex.remove(QLatin1Char('-'));
    if (hex.size() > kMaxHexDigits) {
        return {};
    }
    const QString decimal = hexToDecimal(hex);
    if (decimal.isEmpty()) {
        return {};
    }
    QString value = decimal.rightJustified(kCodeDigits, QLatin1Char('0'));
    // The value is all digits; anything else left in the tax number setting would leave the
    // check digit without meaning, so only its digits are taken.
    for (const QChar c : taxNumber) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            value += c;
        }
    }
    // Characters 3-4, 6-7, 9-10, 12-13, 15-16 and 18-19 of "yyyy-MM-dd HH:mm:ss".
    for (const int pos : {2, 5, 8, 11, 14, 17}) {
        // "2024-03-05 14:07:09" adds "240305140709".
        value += issueTime.mid(pos, 2);
    }
    int sum = 0;
    for (const QChar c : value) {
        if (c.isDigit()) {
            sum += c.digitValue();
        }
    }
    // A digit sum of 237 gives the check digit 7.
    value += QLatin1Char(static_cast<char>('0' + sum % 10));
    return value;
}

bool FursCode::verifyCode(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool upper = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (!digit && !upper) {
            return false;
        }
    }
    return true;
}
