/*
 * Runs the daily report for a date, holds the result and prints it on request. _setData starts a
 * ReportRun whose callbacks store or drop the report and send the event; _reportPrint works from
 * the report held at that moment. The run's callbacks reach the handler through a weak pointer and
 * do not keep it alive, whereas a printout holds it until it ends. One run is current at a time,
 * and a printout has its own flag, so the two may overlap.
 */
#include "documents/ReportHandler.h"

#include "core/WhileAlive.h"
#include "documents/DocumentPrint.h"
#include "documents/ReportPrintout.h"
#include "documents/ReportRun.h"
#include "peripherals/Printing/TemplateHelper.h"
#include "platform/Clock.h"

#include <QtDebug>

std::shared_ptr<ReportHandler> ReportHandler::create()
{
    // The constructor is private, which std::make_shared cannot reach, so the object is created
    // with new here.
    return std::shared_ptr<ReportHandler>(new ReportHandler());
}

ReportHandler::ReportHandler() = default;

ReportHandler::~ReportHandler()
{
    if (m_run) {
        m_run->abandon();
    }
}

void ReportHandler::setEmployee(const QVariantMap& employee)
{
    m_employee = employee;
}

void ReportHandler::_setData(const QString& date)
{
    m_date = date;
    if (m_run) {
        m_run->abandon();
        m_run.reset();
    }
    // While the run is under way the held report is an empty one with zero sums, not an absent
    // one.
    m_data = ReportData();
    const QDate day = ReportWindow::parseDate(date);
    std::weak_ptr<ReportHandler> weak = weak_from_this();
    if (!day.isValid()) {
        qWarning() << "ReportHandler: not a business date:" << date;
        m_window = {};
        m_data.reset();
        // Only this call's failure may arrive: a later _setData replaces m_date.
        Clock::post(whileAliveCall(weak, [date](ReportHandler& self) {
            if (self.m_date == date && !self.m_run) {
                self.dispatchEvent(CustomEvent(QStringLiteral("reportError")));
            }
        }));
        return;
    }
    // A provisional window: when the run completes, the window it actually used takes its place.
    m_window = ReportWindow::calendarDay(day);
    auto complete = whileAliveCall(weak, [](ReportHandler& self, const ReportData& data) {
        // The window must be read before m_run is reset. Run and report are settled before the
        // event, so a listener may print or call _setData at once.
        self.m_window = self.m_run ? self.m_run->window() : self.m_window;
        self.m_run.reset();
        self.m_data = data;
        self.dispatchEvent(
            CustomEvent(QStringLiteral("complete"), {{QStringLiteral("data"), data.toMap()}}));
    });
    auto failed = whileAliveCall(weak, [](ReportHandler& self) {
        self.m_run.reset();
        // Half a report is no report: nothing is held for printing.
        self.m_data.reset();
        self.dispatchEvent(CustomEvent(QStringLiteral("reportError")));
    });
    // The options are taken from the employee row now; a later setEmployee affects the next run,
    // not this one.
    m_run = ReportRun::start(day, ReportRun::currentOptions(m_employee), std::move(complete),
                             std::move(failed));
}

const std::optional<ReportData>& ReportHandler::_getData() const
{
    return m_data;
}

void ReportHandler::_clearData()
{
    // Leaves a run in flight alone, so its result will be held again once it completes.
    m_data.reset();
}

void ReportHandler::_reportPrint()
{
    if (!m_data) {
        return;
    }
    auto self = shared_from_this();
    if (m_printing) {
        qWarning() << "ReportHandler: a printout is still running; refused";
        Clock::post(
            [self] { self->dispatchEvent(CustomEvent(QStringLiteral("reportPrintError"))); });
        return;
    }
    m_printing = true;
    // Values and markup are computed before printing starts, so a _setData during the printout
    // does not change it. The layout flags come from the employee set at this moment.
    const QVariantMap data = ReportPrintout::printData(*m_data, m_date);
    const QString markup =
        ReportPrintout::markup(*m_data, data, ReportPrintout::Flags::of(m_employee),
                               ReportPrintout::width(TemplateHelper::_getColMax()));
    DocumentPrint::start(
        markup, data,
        [self] {
            self->m_printing = false;
            self->dispatchEvent(CustomEvent(QStringLiteral("reportPrinted")));
        },
        [self](const QVariantMap& record) {
            self->m_printing = false;
            self->dispatchEvent(CustomEvent(QStringLiteral("reportPrintError"), record));
        });
}
