#pragma once

#include <QDate>
#include <QString>

// The window of recent days the option screens list: from today minus `history_limit` calendar
// days at 00:00:00 to today at 23:59:59. Off (no date condition) when the setting is 0, missing
// or not a number. Compared as text on stored date-times.
struct HistoryWindow
{
    QString firstDay; // year-month-day, empty when off
    QString lastDay;

    bool isOff() const { return firstDay.isEmpty(); }
    QString from() const { return firstDay + QStringLiteral(" 00:00:00"); }
    QString to() const { return lastDay + QStringLiteral(" 23:59:59"); }

    // The window for `today` and a setting value as stored.
    static HistoryWindow forLimit(const QDate& today, const QString& limit);
    // The window of the setting in force, today by the clock.
    static HistoryWindow current();
};
