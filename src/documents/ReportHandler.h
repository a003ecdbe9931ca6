#pragma once

#include "core/EventSource.h"
#include "documents/ReportData.h"
#include "documents/ReportWindow.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class ReportRun;

// Computes the daily report of one business day from the stored documents:
//   _setData(date)  "complete" {data: the ReportData}   or "reportError" {}
//   _reportPrint    "reportPrinted" {}                  or "reportPrintError" {type, …}
// A new _setData abandons the run in flight, which then sends nothing. The logged-in
// employee's row decides "own documents only"; the screen hands it in with setEmployee, since
// the global store belongs to the screens' layer.
class ReportHandler : public EventSource, public std::enable_shared_from_this<ReportHandler>
{
public:
    static std::shared_ptr<ReportHandler> create();
    ~ReportHandler();

    // The employees row of the logged-in employee (`id`, the `reports_*` flags).
    void setEmployee(const QVariantMap& employee);
    const QVariantMap& employee() const { return m_employee; }

    // `date` is the business date "YYYY-MM-DD", the day on which the business day begins.
    void _setData(const QString& date);
    const std::optional<ReportData>& _getData() const;
    void _clearData();
    // Prints the held report on the receipt printer, laid out for the invoice template's
    // width; nothing without a held report. A second print while one runs is refused with
    // "reportPrintError" {} after the call.
    void _reportPrint();

    const QString& date() const { return m_date; }
    const ReportWindow& window() const { return m_window; }

private:
    ReportHandler();

    QVariantMap m_employee;
    QString m_date;
    ReportWindow m_window;
    std::optional<ReportData> m_data;
    std::shared_ptr<ReportRun> m_run;
    bool m_printing = false;
};
