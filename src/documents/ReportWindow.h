#pragma once

#include <QDate>
#include <QString>

// The stretch of time one business day covers: texts "YYYY-MM-DD HH:MM:SS", a document counts
// when its time is at or after `start` and before `end` (compared as texts).
struct ReportWindow
{
    QString start;
    QString end;

    // The whole calendar day of `date`.
    static ReportWindow calendarDay(const QDate& date);
    // Opening hours from `timeStart` to `timeEnd` (texts HH:MM:SS); an end not after the
    // start (as texts) falls on the following day.
    static ReportWindow openingHours(const QDate& date, const QString& timeStart,
                                     const QString& timeEnd);
    // The `schedule` table's weekday number: 1 Sunday, 2 Monday … 7 Saturday.
    static int scheduleDay(const QDate& date);
    // A date "YYYY-MM-DD"; an invalid date for any other text.
    static QDate parseDate(const QString& text);
};
