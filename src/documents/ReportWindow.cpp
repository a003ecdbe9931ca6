/*
 * Turns a date, or a date with opening hours, into the two text bounds of a business day, and
 * checks date texts before they become dates.
 */
#include "documents/ReportWindow.h"

#include <QRegularExpression>

namespace {

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

ReportWindow ReportWindow::calendarDay(const QDate& date)
{
    return {dateText(date) + QStringLiteral(" 00:00:00"),
            dateText(date.addDays(1)) + QStringLiteral(" 00:00:00")};
}

ReportWindow ReportWindow::openingHours(const QDate& date, const QString& timeStart,
                                        const QString& timeEnd)
{
    // Hours from 18:00:00 to 02:00:00 end on the next day; equal times cover a full day.
    const QDate endDate = timeEnd <= timeStart ? date.addDays(1) : date;
    return {dateText(date) + QLatin1Char(' ') + timeStart,
            dateText(endDate) + QLatin1Char(' ') + timeEnd};
}

// Sunday gives 7 % 7 + 1 = 1, Saturday 6 + 1 = 7.
int ReportWindow::scheduleDay(const QDate& date)
{
    // Qt counts Monday 1 … Sunday 7.
    return date.dayOfWeek() % 7 + 1;
}

QDate ReportWindow::parseDate(const QString& text)
{
    // The pattern checks only the shape; a day such as 2024-02-30 passes it and becomes invalid in
    // fromString().
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!form.match(text).hasMatch()) {
        return {};
    }
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
