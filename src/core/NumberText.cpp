/*
 * Turns doubles into plain decimal text and variants into text by their stored type. A double is
 * split into its digits and a power of ten, and the decimal point is then placed by hand. Integers
 * keep a path of their own, so large 64-bit values never lose digits by passing through a double.
 */
#include "core/NumberText.h"

#include <charconv>
#include <cmath>

QString NumberText::fromDouble(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    // Negative zero compares equal to zero and leaves here too; further on it would come out as
    // "-0".
    if (value == 0) {
        return QStringLiteral("0");
    }
    // Shortest round-trip digits in scientific form, then laid out in plain notation.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = start; i < ePos; ++i) {
        if (sci[i] != '.') {
            digits += sci[i];
        }
    }
    const int exponent = std::stoi(sci.substr(ePos + 1));
    // The decimal point sits after digit number (exponent + 1).
    const int pointPos = exponent + 1;
    // Three layouts: 1e-07 has pointPos -6 and gives "0.", six zeros and "1"; 1e+05 has pointPos 6
    // and gives "1" and five zeros; 1.2345e+02 has pointPos 3 and gives "123.45".
    std::string out;
    if (pointPos <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
    } else if (static_cast<std::size_t>(pointPos) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(pointPos) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(pointPos)) + "." +
              digits.substr(static_cast<std::size_t>(pointPos));
    }
    if (negative) {
        out.insert(out.begin(), '-');
    }
    return QString::fromLatin1(out.c_str());
}

QString NumberText::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    // The stored type decides, not the look of the value: a text such as "1e5" takes the default
    // branch and stays as it is.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}
