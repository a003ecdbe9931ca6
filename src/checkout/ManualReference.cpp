/*
 * Checks the two typed texts in a fixed order, number, date, time, and stops at the first that
 * does not pass. With both texts wrong the caller therefore hears of the number alone. The
 * reference is filled in only after the last check, so after a failure it still holds its
 * defaults.
 */
#include "checkout/ManualReference.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include <QDate>
#include <QStringList>

namespace {
// The integer of a text's leading digits, or -1 without any.
int leadingInt(const QString& text)
{
    // Stops after nine digits so the value fits an int. "12abc" gives 12, "abc" gives -1.
    qsizetype n = 0;
    while (n < text.size() && n < 9 && text.at(n).isDigit()) {
        ++n;
    }
    return n == 0 ? -1 : text.left(n).toInt();
}

// 0 to 99 from one or two digits, or -1.
int timePart(const QString& text)
{
    // Stricter than leadingInt(): "5" gives 5, but "5a" and "123" give -1. The upper limit is left
    // to the caller, as 75 passes here.
    if (text.isEmpty() || text.size() > 2) {
        return -1;
    }
    for (const QChar c : text) {
        if (!c.isDigit()) {
            return -1;
        }
    }
    return text.toInt();
}

QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

ManualReference::Result ManualReference::check(const QString& numberText,
                                               const QString& dateTimeText)
{
    Result out;
    QString number = numberText;
    // Spaces and case do not matter: "p1 - a - 12" is read as "P1-A-12".
    number.remove(QLatin1Char(' '));
    number = number.toUpper();
    const QStringList parts = number.split(QLatin1Char('-'));
    if (number.isEmpty() || parts.size() < 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty() ||
        parts.at(2).isEmpty()) {
        out.failed = Field::Number;
        return out;
    }
    bool digits = true;
    for (const QChar c : parts.at(2)) {
        digits = digits && c.isDigit();
    }
    // Every 18-digit number fits a qint64. A longer one becomes 0 here and is refused below
    // together with a typed 0. Leading zeros drop out, so "0012" gives 12.
    const qint64 docNumber = digits && parts.at(2).size() <= 18 ? parts.at(2).toLongLong() : 0;
    if (!digits || docNumber <= 0) {
        out.failed = Field::Number;
        return out;
    }

    const QStringList dt = dateTimeText.split(QLatin1Char(' '));
    if (dt.size() < 2 || dt.at(0).isEmpty() || dt.at(1).isEmpty()) {
        out.failed = Field::DateTime;
        return out;
    }
    // The order and separator of the date format in force: "d.m.Y" and the five others.
    QString format = Settings::text(SettingsKeys::date_format);
    static const QStringList known = {QStringLiteral("d.m.Y"), QStringLiteral("m.d.Y"),
                                      QStringLiteral("d/m/Y"), QStringLiteral("m/d/Y"),
                                      QStringLiteral("d-m-Y"), QStringLiteral("m-d-Y")};
    // An unknown format falls back to "d.m.Y", which also guarantees that the characters read at 0
    // and 1 below exist.
    if (!known.contains(format)) {
        format = known.first();
    }
    // The format's second character is its separator, so "d/m/Y" splits the date at the slash.
    const QStringList date = dt.at(0).split(format.at(1));
    if (date.size() < 3) {
        out.failed = Field::DateTime;
        return out;
    }
    const bool dayFirst = format.at(0) == QLatin1Char('d');
    const int day = leadingInt(date.at(dayFirst ? 0 : 1));
    const int month = leadingInt(date.at(dayFirst ? 1 : 0));
    // The year must have four characters: "24" gives -1 and is refused instead of being read as
    // the year 24.
    const int year = date.at(2).size() == 4 ? leadingInt(date.at(2)) : -1;
    // QDate knows month lengths and leap years: 29.2.2024 passes, 29.2.2023 does not.
    if (day <= 0 || month <= 0 || year <= 0 || !QDate(year, month, day).isValid()) {
        out.failed = Field::DateTime;
        return out;
    }
    QStringList time = dt.at(1).split(QLatin1Char(':'));
    // Seconds may be left out, minutes may not: "9:5" becomes 09:05:00, while "9" leaves the
    // minute empty, which timePart() refuses.
    while (time.size() < 3) {
        time.append(QString());
    }
    if (time.at(2).isEmpty()) {
        time[2] = QStringLiteral("00");
    }
    const int hour = timePart(time.at(0));
    const int minute = timePart(time.at(1));
    const int second = timePart(time.at(2));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        out.failed = Field::DateTime;
        return out;
    }
    VoidPartReference& r = out.reference;
    r.id = 0;
    r.type = QStringLiteral("invoice");
    r.doc_format = static_cast<int>(Settings::integer(SettingsKeys::doc_format));
    r.doc_number = docNumber;
    r.doc_prefix = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    r.business_premise_prefix = parts.at(0);
    r.pos_prefix = parts.at(1);
    // Written year first with padded parts, whatever format was typed: 5.3.2024 9:05 gives
    // "2024-03-05 09:05:00".
    r.doc_datetime = r.doc_prefix + QLatin1Char('-') + two(month) + QLatin1Char('-') + two(day) +
                     QLatin1Char(' ') + two(hour) + QLatin1Char(':') + two(minute) +
                     QLatin1Char(':') + two(second);
    r.total_price = 0;
    return out;
}
