#include "options/HistoryWindow.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <QDateTime>

HistoryWindow HistoryWindow::forLimit(const QDate& today, const QString& limit)
{
    bool ok = false;
    const qint64 days = limit.trimmed().toLongLong(&ok);
    // Beyond some thousands of years the date arithmetic has no meaning; such a value is off.
    if (!ok || days == 0 || days > 3650000 || days < -3650000) {
        return {};
    }
    const QString f = QStringLiteral("yyyy-MM-dd");
    return {today.addDays(-days).toString(f), today.toString(f)};
}

HistoryWindow HistoryWindow::current()
{
    return forLimit(Clock::now().date(), Settings::text(SettingsKeys::history_limit));
}
