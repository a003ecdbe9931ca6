/*
 * Turns numbers, prices, dates, times and document numbers into display text, and reads typed text
 * back as numbers. Numeric input goes through toNumber or leadingNumber, fixedText produces the
 * digits with ".", and the number and price methods put in the configured separators last. Dates
 * and times end in arrangeDate and arrangeTime, whether they come from a QDateTime or as pieces
 * cut from a stored text. Nothing is cached here: settings, language texts and the clock are read
 * again by each call that needs them.
 */
#include "core/FormatHelper.h"

#include "core/LangPack.h"
#include "core/NumberText.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Beyond this many decimals a double has nothing left to show that a till needs.
constexpr int kMaxDecimals = 30;

QString decimalSeparator()
{
    return Settings::text(SettingsKeys::number_decimal_separator, QStringLiteral("."));
}

// An empty separator means no grouping: _formatPrice then inserts nothing between the digits and
// _convertNumberToFloat removes nothing.
QString thousandSeparator()
{
    return Settings::text(SettingsKeys::number_thousand_separator);
}

// Whether |value| × 10^decimals lies exactly halfway between two integers. With
// value = m × 2^e and m odd, 2 × value × 10^decimals = m × 5^decimals × 2^(e + decimals + 1),
// an odd integer exactly when e = -(decimals + 1).
bool isExactTie(double value, int decimals)
{
    // Zero has to leave here, because its mantissa would stay even for ever in the loop below.
    if (value == 0 || !std::isfinite(value)) {
        return false;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // frexp gives a fraction in [0.5, 1), so scaling by 2^53 yields a whole number that holds the
    // entire mantissa. For 0.125 that is 2^52 with e = -55; shifting out 52 zero bits leaves m = 1
    // and e = -3, which is a tie at 2 decimals.
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int e = exponent - 53;
    while ((mantissa & 1U) == 0) {
        mantissa >>= 1U;
        ++e;
    }
    return e == -(decimals + 1);
}

// Expects a finite magnitude. fixedText asks for at most kMaxDecimals + 1 decimals, so 309 digits,
// the point and 31 decimals stay within the buffer; raising that limit means checking the size
// again. to_chars writes no terminator, hence the length taken from result.ptr.
std::string toFixed(double magnitude, int decimals)
{
    // Plain digits of any double fit: at most 309 before the point.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Adds one unit in the last place of a text of digits with an optional ".".
void incrementLastDigit(std::string& text)
{
    // Carries from right to left: "0.12" stops at its last digit and becomes "0.13", while "9.99"
    // turns to "0.00" and gets a new leading 1, "10.00".
    for (auto i = static_cast<std::ptrdiff_t>(text.size()) - 1; i >= 0; --i) {
        char& c = text[static_cast<std::size_t>(i)];
        if (c == '.') {
            continue;
        }
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    text.insert(text.begin(), '1');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading decimal number of a text (sign, digits, ".", exponent), or NaN.
double leadingNumber(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading "+".
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (s.compare(i, 8, "Infinity") == 0) {
        return negative ? -kInfinity : kInfinity;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    // Digits before the point, leading zeros left out: they tell whether the magnitude is large.
    long long magnitude = 0;
    bool significant = false;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
        significant = significant || s[i] != '0';
        magnitude += significant ? 1 : 0;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        long long sign = 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            sign = s[j] == '-' ? -1 : 1;
            ++j;
        }
        long long exponent = 0;
        for (; j < s.size() && isDigit(s[j]); ++j) {
            // The cap keeps a long run of exponent digits from overflowing the integer, and is
            // still far outside the range of a double.
            exponent = std::min<long long>(exponent * 10 + (s[j] - '0'), 100000);
            // The end moves past the exponent only once a digit has been seen, so "5e" and "5e+"
            // both read as 5.
            end = j + 1;
        }
        magnitude += sign * exponent;
    }
    double value = 0;
    const auto result = std::from_chars(s.data() + start, s.data() + end, value);
    // from_chars reports too large and too small with the same error and leaves the value unset.
    // The magnitude tells them apart: "1e400" counts 1 + 400 = 401 and gives infinity, "1e-400"
    // counts 1 - 400 = -399 and gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        value = magnitude > 0 ? kInfinity : 0.0;
    }
    return negative ? -value : value;
}

QString fixedText(double value, int decimals)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    // A negative count of decimals is treated as 0. The upper bound also protects the fixed buffer
    // of toFixed.
    const int d = std::clamp(decimals, 0, kMaxDecimals);
    const double magnitude = std::fabs(value);
    std::string text;
    if (isExactTie(magnitude, d)) {
        // The exact value has d + 1 decimals ending in 5: drop the 5 and round up, away from
        // zero (the library rounds such ties to even).
        text = toFixed(magnitude, d + 1);
        // 0.125 at 2 decimals goes from "0.125" to "0.12" and then "0.13". At 0 decimals the point
        // has to go as well: 2.5 goes from "2.5" to "2.", "2" and then "3".
        text.pop_back();
        if (d == 0) {
            text.pop_back();
        }
        incrementLastDigit(text);
    } else {
        text = toFixed(magnitude, d);
    }
    // The sign is decided after rounding, on the digits that are left: -0.001 at 2 decimals gives
    // "0.00", while -0.125 gives "-0.13".
    const bool allZero =
        std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.'; });
    if (std::signbit(value) && !allZero) {
        text.insert(text.begin(), '-');
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double toNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return leadingNumber(value.toString());
    // An empty variant, a list or a date ends up here and is later shown as "NaN".
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// Gives 0 to 255, or -1 when the two characters at the position are not both hexadecimal digits or
// the text ends before them.
int hexPair(const QString& text, int at)
{
    bool ok = false;
    const QString pair = text.mid(at, 2);
    const int value = pair.size() == 2 ? pair.toInt(&ok, 16) : -1;
    // toInt accepts a sign or blanks; a colour channel is two hexadecimal digits.
    const bool digits = std::all_of(pair.begin(), pair.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    });
    return ok && digits ? value : -1;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Joins the parts without checking them, so they may be empty or out of range. An unset or unknown
// format falls through to day.month.year.
QString arrangeDate(const QString& year, const QString& month, const QString& day)
{
    const QString format = Settings::text(SettingsKeys::date_format);
    const QChar dot = QLatin1Char('.');
    const QChar slash = QLatin1Char('/');
    const QChar dash = QLatin1Char('-');
    if (format == QLatin1String("m.d.Y")) {
        return month + dot + day + dot + year;
    }
    if (format == QLatin1String("d/m/Y")) {
        return day + slash + month + slash + year;
    }
    if (format == QLatin1String("m/d/Y")) {
        return month + slash + day + slash + year;
    }
    if (format == QLatin1String("d-m-Y")) {
        return day + dash + month + dash + year;
    }
    if (format == QLatin1String("m-d-Y")) {
        return month + dash + day + dash + year;
    }
    return day + dot + month + dot + year;
}

// `hours24Text` is the stored two-character form, used as it stands in the 24-hour form.
QString arrangeTime(int hours, const QString& hours24Text, const QString& minutes,
                    const QString& seconds, bool withSeconds)
{
    QString suffix;
    QString shownHours = hours24Text;
    // Only "2" is the 12-hour form; any other value shows the 24-hour form.
    if (Settings::text(SettingsKeys::time_format) == QLatin1String("2")) {
        suffix = hours >= 12 ? QStringLiteral(" pm") : QStringLiteral(" am");
        // Hour 0 shows as 12 am, 12 as 12 pm and 13 as 1 pm. The number has no leading zero here,
        // unlike the two-character 24-hour form.
        const int h = hours >= 13 ? hours - 12 : (hours == 0 ? 12 : hours);
        shownHours = QString::number(h);
    }
    QString out = shownHours + QLatin1Char(':') + minutes;
    if (withSeconds) {
        out += QLatin1Char(':') + seconds;
    }
    return out + suffix;
}

// An empty list gives an empty text, which makes _formatDocNumber leave out that part together
// with its dash.
QString joinedParts(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : value.toList()) {
            parts << NumberText::fromVariant(item);
        }
        return parts.join(QLatin1Char('-'));
    }
    return NumberText::fromVariant(value);
}

} // namespace

QString FormatHelper::_formatNumber(const QVariant& value, std::optional<int> decimals)
{
    // The test is whether a count was given, not whether it is above zero: 0 decimals still rounds
    // to a whole number.
    const QString text =
        decimals ? fixedText(toNumber(value), *decimals) : NumberText::fromVariant(value);
    return QString(text).replace(QLatin1Char('.'), decimalSeparator());
}

QString FormatHelper::fixedPoint(double value, int decimals)
{
    return fixedText(value, decimals);
}

QString FormatHelper::_formatPrice(const QVariant& value, int decimals)
{
    const double number = toNumber(value);
    const QString text = fixedText(number, decimals);
    // "NaN" and "Infinity" must leave before the grouping, which would put separators between
    // their letters.
    if (!std::isfinite(number)) {
        return text;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString integerPart = point < 0 ? text : text.left(point);
    const QString fractionPart = point < 0 ? QString() : text.mid(point + 1);
    QString sign;
    // The sign is set aside so that it is not counted as a digit; otherwise "-123" would be
    // grouped with a separator right after the minus.
    if (integerPart.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        integerPart.remove(0, 1);
    }
    const QString separator = thousandSeparator();
    QString grouped;
    int count = 0;
    for (qsizetype i = integerPart.size() - 1; i >= 0; --i) {
        grouped.prepend(integerPart[i]);
        // Counts from the right, so "1234567" becomes 1, 234 and 567. The check on i keeps a
        // separator from landing in front when the length is a multiple of three, as in "123456".
        if (++count == 3 && i > 0) {
            grouped.prepend(separator);
            count = 0;
        }
    }
    QString out = sign + grouped;
    if (point >= 0) {
        out += decimalSeparator() + fractionPart;
    }
    return out;
}

double FormatHelper::_roundNum(const QVariant& value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    const double product = toNumber(value) * factor;
    if (!std::isfinite(product)) {
        return product / factor;
    }
    // Nearest integer, ties towards +infinity; floor and the difference are exact here.
    double rounded = std::floor(product);
    // The difference to the floor is never negative, so negative ties go up too: -2.5 at 0
    // decimals has floor -3 and difference 0.5 and gives -2, where fixedText writes "-3".
    if (product - rounded >= 0.5) {
        rounded += 1;
    }
    return rounded / factor;
}

QString FormatHelper::_formatDate(const QDateTime& value, bool withDayName)
{
    // Converted before the date is taken, since a UTC time near midnight can fall on another local
    // day.
    const QDate date = value.toLocalTime().date();
    const QString text =
        arrangeDate(QString::number(date.year()), twoDigits(date.month()), twoDigits(date.day()));
    if (!withDayName) {
        return text;
    }
    // Qt counts Monday 1 to Sunday 7; the language keys count Sunday 0 to Saturday 6.
    const int weekday = date.dayOfWeek() % 7;
    // When the language table has no name for the day, the date is shown alone.
    const std::optional<QString> name = LangPack::text(QStringLiteral("day_%1").arg(weekday));
    return name ? *name + QStringLiteral(", ") + text : text;
}

QString FormatHelper::_formatTime(const QDateTime& value, bool withSeconds)
{
    const QTime time = value.toLocalTime().time();
    return arrangeTime(time.hour(), twoDigits(time.hour()), twoDigits(time.minute()),
                       twoDigits(time.second()), withSeconds);
}

// Cuts by fixed positions: "2024-03-07" gives "2024", "03" and "07". No time zone conversion takes
// place, unlike in _formatDate, and a text that is too short gives empty parts.
QString FormatHelper::_formatDateAsString(const QString& stored)
{
    return arrangeDate(stored.mid(0, 4), stored.mid(5, 2), stored.mid(8, 2));
}

// In "2024-03-07 14:05:09" the hours start at 11, the minutes at 14 and the seconds at 17. The
// number of the hour serves the 12-hour form; it is 0 when the text has no readable hour.
QString FormatHelper::_formatTimeAsString(const QString& stored, bool withSeconds)
{
    const QString hours = stored.mid(11, 2);
    return arrangeTime(hours.toInt(), hours, stored.mid(14, 2), stored.mid(17, 2), withSeconds);
}

QString FormatHelper::_getNow(bool withTime)
{
    // The clock is read once, so date and time belong to the same instant even around midnight.
    // The fixed two-digit parts matter: _formatDateAsString and _formatTimeAsString find them by
    // position.
    const QDateTime now = Clock::now().toLocalTime();
    const QDate date = now.date();
    QString text = QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) +
                   QLatin1Char('-') + twoDigits(date.day());
    if (withTime) {
        const QTime time = now.time();
        text += QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') +
                twoDigits(time.minute()) + QLatin1Char(':') + twoDigits(time.second());
    }
    return text;
}

// The number is padded before prefix and suffix are added, so the configured length covers the
// number alone. With length 6, number text "42", prefix list "A", "B" and suffix "X" the result is
// "A-B-000042-X".
QString FormatHelper::_formatDocNumber(const QVariant& number, const QVariant& suffix,
                                       const QVariant& prefix, bool pad)
{
    QString text = NumberText::fromVariant(number);
    if (pad) {
        // A length from the back office; a few dozen digits is already far beyond any number.
        constexpr qint64 kMaxLength = 64;
        const qint64 length =
            std::min(Settings::integer(SettingsKeys::doc_num_length, 0), kMaxLength);
        // A number that is already long enough is never cut, and a length of zero or less adds
        // nothing.
        if (text.size() < length) {
            text.prepend(QString(length - text.size(), QLatin1Char('0')));
        }
    }
    const QString prefixText = joinedParts(prefix);
    if (!prefixText.isEmpty()) {
        text = prefixText + QLatin1Char('-') + text;
    }
    const QString suffixText = joinedParts(suffix);
    if (!suffixText.isEmpty()) {
        text += QLatin1Char('-') + suffixText;
    }
    return text;
}

QString FormatHelper::_strReplace(const QString& search, const QString& replacement,
                                  const QString& subject)
{
    // An empty search text would make QString::replace insert the replacement around every
    // character.
    if (subject.isEmpty() || search.isEmpty()) {
        return subject;
    }
    return QString(subject).replace(search, replacement, Qt::CaseSensitive);
}

QString FormatHelper::_chunkSplit(const QString& text, int size, const QString& separator)
{
    // A size of zero would keep the loop below from advancing. Otherwise "1234567" in threes with
    // a space gives "123 456 7": the last chunk may be shorter and no separator follows it.
    if (size <= 0 || text.size() <= size) {
        return text;
    }
    QStringList chunks;
    for (qsizetype i = 0; i < text.size(); i += size) {
        chunks << text.mid(i, size);
    }
    return chunks.join(separator);
}

// Reads the first six characters after the "#" is removed; further ones are ignored. The short
// form "#fff" has no complete second pair and so counts as unreadable. For "#ffcc00" the sum is
// 299 × 255 + 587 × 204 = 195993, above 128000, which gives "dark".
QString FormatHelper::_getContrastYIQ(const QString& colour)
{
    const QString hex = QString(colour).remove(QLatin1Char('#'));
    const int red = hexPair(hex, 0);
    const int green = hexPair(hex, 2);
    const int blue = hexPair(hex, 4);
    if (red < 0 || green < 0 || blue < 0) {
        return QStringLiteral("light");
    }
    // Y = (299 R + 587 G + 114 B) / 1000, compared with 128 without dividing.
    const int y1000 = 299 * red + 587 * green + 114 * blue;
    return y1000 >= 128 * 1000 ? QStringLiteral("dark") : QStringLiteral("light");
}

// Characters other than 0 to 9 are skipped, so a country prefix or blanks do no harm; exactly
// eight digits must remain.
bool FormatHelper::_verifyVatNumber(const QString& text)
{
    QList<int> digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits << c.unicode() - '0';
        }
    }
    if (digits.size() != 8 ||
        std::all_of(digits.begin(), digits.end(), [](int d) { return d == 0; })) {
        return false;
    }
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        // The weights run from 8 down to 2. For 1234567 the sum is 112, the remainder by 11 is 2
        // and the check digit is 11 - 2 = 9, so "12345679" passes.
        sum += digits[i] * (8 - i);
    }
    const int r = sum % 11;
    if (r == 0) {
        return false;
    }
    // The remainder 1 gives 10, which the modulo turns into check digit 0. The remainder 0 was
    // refused above; here it would come out as 1.
    const int check = (11 - r) % 10;
    return check == digits[7];
}

double FormatHelper::_convertNumberToFloat(const QVariant& value)
{
    QString text = NumberText::fromVariant(value);
    // Only typed text carries the configured separators. Thousands go first: with "." for
    // thousands and "," for decimals, "1.234,50" becomes "1234,50" and then "1234.50". In the
    // other order both points would be removed.
    if (value.typeId() == QMetaType::QString) {
        const QString thousands = thousandSeparator();
        if (!thousands.isEmpty()) {
            text.remove(thousands);
        }
        text.replace(decimalSeparator(), QStringLiteral("."));
    }
    const double number = leadingNumber(text);
    // Besides NaN this also turns a negative zero into a plain 0.
    return std::isnan(number) || number == 0 ? 0.0 : number;
}

// Trims each line and then the whole, so blank lines at both ends vanish while inner ones stay. A
// "\r" before the line break counts as white space and goes too.
QString FormatHelper::_trimStr(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = line.trimmed();
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}
