/*
 * Computes the report as one chain of statements: first the window, from the calendar day or the
 * schedule, then summary, start cash, deposits, VAT, employees, articles and services, until
 * finish hands over the result. Each step fills its part of m_data and starts the next, so a step
 * that returned without doing so would leave the caller with no answer. The callbacks hold the run
 * through a shared pointer, and m_abandoned stops the chain between two steps.
 */
#include "documents/ReportRun.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/ReportStatements.h"
#include "documents/VatRates.h"

#include <algorithm>

namespace {

const QString kDeliveryRowTitle = QStringLiteral("Postopna dobava");
// Bound as :open and compared for equality with a shift's datetime_end, so only a shift with
// exactly this end counts as open.
const QString kOpenShiftEnd = QStringLiteral("0000-00-00 00:00:00");

// first() needs a non-empty list, hence the 0. The key is the alias used by the startCash and
// deposits statements.
double firstTotal(const QVariantList& rows)
{
    return rows.isEmpty() ? 0
                          : VatRates::amount(rows.first().toMap().value(QStringLiteral("total")));
}

} // namespace

ReportRun::Options ReportRun::currentOptions(const QVariantMap& employee)
{
    Options o;
    o.schedule = Settings::isNonZero(SettingsKeys::schedule);
    o.deliveryOrders = Settings::isNonZero(SettingsKeys::delivery_orders);
    o.shifts = Settings::isNonZero(SettingsKeys::shifts);
    o.amountMin = Settings::number(SettingsKeys::amount_min);
    o.cashDeposit = Settings::isNonZero(SettingsKeys::cash_deposit);
    if (Settings::isOnValue(employee.value(QStringLiteral("reports_self_traffic_only")))) {
        // An employee without an id owns no documents: -1 matches none.
        const qint64 id = employee.value(QStringLiteral("id")).toLongLong();
        // 0 would not do as the fallback, because it stands for all employees and would lift the
        // filter. Id 7 gives 7; a missing id reads as 0 and gives -1.
        o.ownEmployee = id > 0 ? id : -1;
    }
    return o;
}

std::shared_ptr<ReportRun> ReportRun::start(const QDate& date, const Options& options, Done ok,
                                            Fail fail)
{
    // The constructor is private, so make_shared cannot reach it. The first step waits until the
    // shared pointer exists, because the steps call shared_from_this.
    auto run =
        std::shared_ptr<ReportRun>(new ReportRun(date, options, std::move(ok), std::move(fail)));
    if (options.schedule) {
        run->fromSchedule();
    } else {
        run->summary();
    }
    return run;
}

ReportRun::ReportRun(const QDate& date, const Options& options, Done ok, Fail fail)
    : m_db(StatementChain::create()), m_date(date), m_options(options),
      m_window(ReportWindow::calendarDay(date)), m_ok(std::move(ok)), m_fail(std::move(fail))
{
}

// A statement already sent is not recalled; query drops its answer. Clearing the callbacks also
// releases whatever they capture.
void ReportRun::abandon()
{
    m_abandoned = true;
    m_ok = nullptr;
    m_fail = nullptr;
}

QVariantMap ReportRun::windowValues() const
{
    QVariantMap v{{QStringLiteral("start"), m_window.start}, {QStringLiteral("end"), m_window.end}};
    // The employee is bound under the same test that puts :employee into the statements, so the
    // two must change together.
    if (m_options.ownEmployee != 0) {
        v.insert(QStringLiteral("employee"), m_options.ownEmployee);
    }
    return v;
}

void ReportRun::query(const QString& statement, QVariantMap values, Apply apply)
{
    // Held by both callbacks, so the run lives until the answer even if the caller has dropped its
    // pointer. As apply starts the next step, skipping it ends the chain.
    auto self = shared_from_this();
    m_db->query(
        statement, values,
        [self, apply = std::move(apply)](const QVariantList& rows) {
            if (!self->m_abandoned) {
                apply(rows);
            }
        },
        [self] { self->failed(); });
}

void ReportRun::failed()
{
    if (!m_abandoned && m_fail) {
        // The copy is needed because abandon clears m_fail. Abandoning first means that neither
        // callback is called again, whatever fail itself does.
        const Fail fail = m_fail;
        abandon();
        fail();
    }
}

void ReportRun::fromSchedule()
{
    auto self = shared_from_this();
    query(ReportStatements::schedule(),
          {{QStringLiteral("day"), ReportWindow::scheduleDay(m_date)}},
          [self](const QVariantList& rows) {
              const QVariantMap row = rows.isEmpty() ? QVariantMap() : rows.first().toMap();
              // Without a row, or with id 0, the window stays the calendar day set in the
              // constructor.
              if (row.value(QStringLiteral("id")).toLongLong() != 0) {
                  self->m_window = ReportWindow::openingHours(
                      self->m_date, row.value(QStringLiteral("time_start")).toString(),
                      row.value(QStringLiteral("time_end")).toString());
              }
              self->summary();
          });
}

void ReportRun::summary()
{
    const QString sql =
        ReportStatements::summary(m_options.ownEmployee != 0, m_options.deliveryOrders);
    QVariantMap values = windowValues();
    // The statement contains :delivery_title only with delivery orders, so it is bound only then.
    if (m_options.deliveryOrders) {
        values.insert(QStringLiteral("delivery_title"), kDeliveryRowTitle);
    }
    auto self = shared_from_this();
    query(sql, values, [self](const QVariantList& rows) {
        for (const QVariant& v : rows) {
            QVariantMap row = v.toMap();
            row.insert(QStringLiteral("total_price"),
                       VatRates::amount(row.value(QStringLiteral("total_price"))));
            self->m_data.summary.append(row);
        }
        self->startCash();
    });
}

void ReportRun::startCash()
{
    if (!m_options.shifts) {
        // Without shifts the configured amount is used, and deposits must be called directly
        // because no answer will do it. The comparison turns a negative zero into 0.
        m_data.summary_start_cash = m_options.amountMin != 0 ? m_options.amountMin : 0;
        deposits();
        return;
    }
    QVariantMap values = windowValues();
    values.insert(QStringLiteral("open"), kOpenShiftEnd);
    auto self = shared_from_this();
    query(ReportStatements::startCash(m_options.ownEmployee != 0), values,
          [self](const QVariantList& rows) {
              self->m_data.summary_start_cash = firstTotal(rows);
              self->deposits();
          });
}

void ReportRun::deposits()
{
    if (!m_options.cashDeposit) {
        m_data.summary_deposit_cash = 0;
        vats();
        return;
    }
    auto self = shared_from_this();
    query(ReportStatements::deposits(m_options.ownEmployee != 0), windowValues(),
          [self](const QVariantList& rows) {
              const double total = firstTotal(rows);
              // Deposits are kept as a negative amount: 50 becomes -50. The test avoids the -0.0
              // that negating a zero would give.
              self->m_data.summary_deposit_cash = total != 0 ? -total : 0;
              self->vats();
          });
}

void ReportRun::vats()
{
    auto self = shared_from_this();
    query(ReportStatements::vats(m_options.ownEmployee != 0), windowValues(),
          [self](const QVariantList& rows) {
              for (const QVariant& v : rows) {
                  const QVariantMap row = v.toMap();
                  // The statement returns rates in whole millionths, so 220000 becomes 0.22 again
                  // and 95000 becomes 0.095.
                  self->m_data.vats.append(QVariantMap{
                      {QStringLiteral("perc"),
                       static_cast<double>(row.value(QStringLiteral("rate")).toLongLong()) / 1e6},
                      {QStringLiteral("value"),
                       VatRates::amount(row.value(QStringLiteral("value")))}});
              }
              self->employees();
          });
}

void ReportRun::employees()
{
    const QString sql =
        ReportStatements::employees(m_options.ownEmployee != 0, m_options.deliveryOrders);
    auto self = shared_from_this();
    query(sql, windowValues(), [self](const QVariantList& rows) {
        for (const QVariant& v : rows) {
            QVariantMap row = v.toMap();
            row.insert(QStringLiteral("total_price"),
                       VatRates::amount(row.value(QStringLiteral("total_price"))));
            self->m_data.employees.append(row);
        }
        self->articles(1);
    });
}

// Type 1 articles, then type 2 services.
void ReportRun::articles(int type)
{
    const QString sql =
        ReportStatements::articles(m_options.ownEmployee != 0, m_options.deliveryOrders);
    QVariantMap values = windowValues();
    values.insert(QStringLiteral("type"), type);
    auto self = shared_from_this();
    query(sql, values, [self, type](const QVariantList& rows) {
        QVariantList list;
        for (const QVariant& v : rows) {
            QVariantMap row = v.toMap();
            row.insert(QStringLiteral("total_quantity"),
                       VatRates::amount(row.value(QStringLiteral("total_quantity"))));
            list.append(row);
        }
        // Sorted on the rounded sums, so that 0.1 + 0.2 ties with 0.3.
        std::stable_sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
            const QVariantMap x = a.toMap(), y = b.toMap();
            const double qx = x.value(QStringLiteral("total_quantity")).toDouble();
            const double qy = y.value(QStringLiteral("total_quantity")).toDouble();
            // Larger quantities come first, equal ones by title in character code order, so "Z"
            // stands before "a". Rows equal in both keep the order of the answer.
            if (qx != qy) {
                return qx > qy;
            }
            return x.value(QStringLiteral("title")).toString() <
                   y.value(QStringLiteral("title")).toString();
        });
        // The same method fetches both lists; type 2 has to end in finish, or it would call itself
        // again without end.
        if (type == 1) {
            self->m_data.articles = list;
            self->articles(2);
        } else {
            self->m_data.services = list;
            self->finish();
        }
    });
}

void ReportRun::finish()
{
    if (m_abandoned || !m_ok) {
        return;
    }
    // Both are copied before the run is closed: abandon clears m_ok, and the local data stays
    // valid during ok even if the receiver lets go of the run.
    const Done ok = m_ok;
    const ReportData data = m_data;
    abandon();
    ok(data);
}
