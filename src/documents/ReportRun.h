#pragma once

#include "documents/ReportData.h"
#include "documents/ReportWindow.h"
#include "documents/StatementChain.h"

#include <QDate>
#include <QVariantMap>

#include <functional>
#include <memory>

// One computation of the daily report on a connection of its own: the business day from the
// schedule, then the seven steps in order, each one statement started by the answer of the
// one before. An abandoned run sends nothing more.
class ReportRun : public std::enable_shared_from_this<ReportRun>
{
public:
    struct Options
    {
        bool schedule = false;
        bool deliveryOrders = false;
        bool shifts = false;
        double amountMin = 0;
        bool cashDeposit = false;
        qint64 ownEmployee = 0; // non-zero: own documents of this employee only
    };
    using Done = std::function<void(const ReportData&)>;
    using Fail = std::function<void()>;

    // The settings and the employee row as the report reads them.
    static Options currentOptions(const QVariantMap& employee);

    static std::shared_ptr<ReportRun> start(const QDate& date, const Options& options, Done ok,
                                            Fail fail);
    void abandon();
    const ReportWindow& window() const { return m_window; }

private:
    ReportRun(const QDate& date, const Options& options, Done ok, Fail fail);

    using Apply = std::function<void(const QVariantList&)>;
    void query(const QString& statement, QVariantMap values, Apply apply);
    void fromSchedule();
    void summary();
    void startCash();
    void deposits();
    void vats();
    void employees();
    void articles(int type);
    void finish();
    void failed();

    QVariantMap windowValues() const;

    std::shared_ptr<StatementChain> m_db;
    QDate m_date;
    Options m_options;
    ReportWindow m_window;
    ReportData m_data;
    Done m_ok;
    Fail m_fail;
    bool m_abandoned = false;
};
