#pragma once

#include "options/OptionSubScreen.h"

#include <memory>

class CustomButton;
class MsgDialog;
class ReportHandler;
class ReportList;
class ReportListItem;
class SQLite;

// The daily report screen: opens on the business day (today, or yesterday while yesterday's
// opening hours still run past midnight), steps a day back or forward with the arrows and
// prints the report shown. Only the last requested day ever reaches the view, and a print
// waits for that day to have arrived.
class ReportOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    static constexpr qreal kPrintDelaySeconds = 0.1;

    // `dialogParent` hosts the print failure message at the stage's origin.
    ReportOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);
    ~ReportOptions() override;

    // The business date for `now` ("YYYY-MM-DD HH:MM:SS") and yesterday's schedule row
    // (`id`, `time_start`, `time_end`; empty when there is none).
    static QString businessDate(const QString& now, const QVariantMap& yesterdayRow);
    static QString shiftDate(const QString& date, int days);

    const QString& currDate() const { return m_currDate; }
    // The day whose report the view shows, empty before the first.
    const QString& shownDate() const { return m_shownDate; }
    bool isLoading() const { return m_loading; }
    bool isPrinting() const { return m_printing; }
    ReportList* list() const { return m_list; }
    ReportListItem* view() const { return m_view; }
    CustomButton* leftArrow() const { return m_left; }
    CustomButton* rightArrow() const { return m_right; }
    MsgDialog* msgDialog() const { return m_msg; }
    const std::shared_ptr<ReportHandler>& handler() const { return m_handler; }

protected:
    void build() override;
    void layOut() override;
    void closed() override;

private:
    void chooseBusinessDate();
    void stepDay(int days);
    void loadDay();
    void print();
    void printEnded(bool ok, const QVariantMap& error);

    std::shared_ptr<ReportHandler> m_handler;
    std::shared_ptr<SQLite> m_db;
    CustomButton* m_left = nullptr;
    CustomButton* m_right = nullptr;
    ReportList* m_list = nullptr;
    ReportListItem* m_view = nullptr;
    MsgDialog* m_msg = nullptr;
    QString m_currDate;
    QString m_currDateTime;
    QString m_shownDate;
    // Counts openings and arrow taps; the business date answers only the one it was asked for.
    int m_dateRequest = 0;
    bool m_loading = false;
    bool m_printing = false;
};
