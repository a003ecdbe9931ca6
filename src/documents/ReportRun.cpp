#include "documents/ReportRun.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/VatRates.h"

#include <algorithm>

namespace {

const QString kDeliveryRowTitle = QStringLiteral("Postopna dobava");
const QString kOpenShiftEnd = QStringLiteral("0000-00-00 00:00:00");

bool on(const QString& key)
{
    return Settings::number(key) != 0;
}

double firstTotal(const QVariantList& rows)
{
    return rows.isEmpty() ? 0
                          : VatRates::amount(rows.first().toMap().value(QStringLiteral("total")));
}

} // namespace

ReportRun::Options ReportRun::currentOptions(const QVariantMap& employee)
{
    Options o;
    o.schedule = on(SettingsKeys::schedule);
    o.deliveryOrders = on(SettingsKeys::delivery_orders);
    o.shifts = on(SettingsKeys::shifts);
    o.amountMin = Settings::number(SettingsKeys::amount_min);
    o.cashDeposit = on(SettingsKeys::cash_deposit);
    if (Settings::isOnValue(employee.value(QStringLiteral("reports_self_traffic_only")))) {
        // An employee without an id owns no documents: -1 matches none.
        const qint64 id = employee.value(QStringLiteral("id")).toLongLong();
        o.ownEmployee = id > 0 ? id : -1;
    }
    return o;
}

std::shared_ptr<ReportRun> ReportRun::start(const QDate& date, const Options& options, Done ok,
                                            Fail fail)
{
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

void ReportRun::abandon()
{
    m_abandoned = true;
    m_ok = nullptr;
    m_fail = nullptr;
}

QString ReportRun::own(const QString& column) const
{
    return m_options.ownEmployee != 0
               ? QStringLiteral(" AND ") + column + QStringLiteral(" = :employee")
               : QString();
}

QVariantMap ReportRun::windowValues() const
{
    QVariantMap v{{QStringLiteral("start"), m_window.start}, {QStringLiteral("end"), m_window.end}};
    if (m_options.ownEmployee != 0) {
        v.insert(QStringLiteral("employee"), m_options.ownEmployee);
    }
    return v;
}

void ReportRun::query(const QString& statement, QVariantMap values, Apply apply)
{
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
        const Fail fail = m_fail;
        abandon();
        fail();
    }
}

void ReportRun::fromSchedule()
{
    auto self = shared_from_this();
    query(QStringLiteral("SELECT id, time_start, time_end FROM schedule "
                         "WHERE enabled = 1 AND day = :day ORDER BY id LIMIT 1"),
          {{QStringLiteral("day"), ReportWindow::scheduleDay(m_date)}},
          [self](const QVariantList& rows) {
              const QVariantMap row = rows.isEmpty() ? QVariantMap() : rows.first().toMap();
              if (row.value(QStringLiteral("id")).toLongLong() != 0) {
                  self->m_window = ReportWindow::openingHours(
                      self->m_date, row.value(QStringLiteral("time_start")).toString(),
                      row.value(QStringLiteral("time_end")).toString());
              }
              self->summary();
          });
}

// Payments are found by their time (an index on info_datetime), then added to every type.
void ReportRun::summary()
{
    QString sql =
        QStringLiteral("SELECT title, total_price, order_num FROM ("
                       " SELECT pt.title AS title, COALESCE(s.total, 0) AS total_price,"
                       "  pt.order_num AS order_num, 0 AS tail, pt.id AS id"
                       " FROM payment_types pt LEFT JOIN ("
                       "  SELECT payment_type, SUM(amount_total) AS total FROM invoices_payments"
                       "  WHERE info_datetime >= :start AND info_datetime < :end%1"
                       "  GROUP BY payment_type) s ON s.payment_type = pt.id")
            .arg(own(QStringLiteral("info_employee_id")));
    QVariantMap values = windowValues();
    if (m_options.deliveryOrders) {
        sql +=
            QStringLiteral(" UNION ALL SELECT :delivery_title, COALESCE(("
                           "  SELECT SUM(c.total_price) FROM delivery_orders d"
                           "  JOIN delivery_orders_content c ON c.delivery_order_id = d.id"
                           "  WHERE d.order_datetime >= :start AND d.order_datetime < :end%1), 0),"
                           "  999, 1, 0")
                .arg(own(QStringLiteral("d.employee_id")));
        values.insert(QStringLiteral("delivery_title"), kDeliveryRowTitle);
    }
    sql += QStringLiteral(") ORDER BY order_num, tail, id");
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
        m_data.summary_start_cash = m_options.amountMin != 0 ? m_options.amountMin : 0;
        deposits();
        return;
    }
    QVariantMap values = windowValues();
    values.insert(QStringLiteral("open"), kOpenShiftEnd);
    auto self = shared_from_this();
    query(QStringLiteral("SELECT SUM(amount_start) AS total FROM shifts"
                         " WHERE datetime_start >= :start AND datetime_start < :end"
                         " AND datetime_end = :open%1")
              .arg(own(QStringLiteral("employee_id"))),
          values, [self](const QVariantList& rows) {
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
    query(QStringLiteral("SELECT SUM(amount) AS total FROM deposits"
                         " WHERE deposit_datetime >= :start AND deposit_datetime < :end%1")
              .arg(own(QStringLiteral("employee_id"))),
          windowValues(), [self](const QVariantList& rows) {
              const double total = firstTotal(rows);
              self->m_data.summary_deposit_cash = total != 0 ? -total : 0;
              self->vats();
          });
}

// Rates are grouped by their value in millionths, so 0.22 and "0.220000" are one rate.
void ReportRun::vats()
{
    auto self = shared_from_this();
    query(QStringLiteral("SELECT CAST(ROUND(c.vat * 1000000) AS INTEGER) AS rate,"
                         " SUM(c.total_price) AS value"
                         " FROM invoices i JOIN invoices_content c ON c.invoice_id = i.id"
                         " WHERE i.invoice_datetime >= :start AND i.invoice_datetime < :end%1"
                         " GROUP BY rate ORDER BY rate")
              .arg(own(QStringLiteral("i.employee_id"))),
          windowValues(), [self](const QVariantList& rows) {
              for (const QVariant& v : rows) {
                  const QVariantMap row = v.toMap();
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
    QString sql =
        QStringLiteral("SELECT em_id, MIN(title) AS title, SUM(total) AS total_price FROM ("
                       " SELECT i.employee_id AS em_id, MIN(i.employee_title) AS title,"
                       "  COALESCE(SUM(c.total_price), 0) AS total"
                       " FROM invoices i LEFT JOIN invoices_content c ON c.invoice_id = i.id"
                       " WHERE i.invoice_datetime >= :start AND i.invoice_datetime < :end%1"
                       " GROUP BY i.employee_id")
            .arg(own(QStringLiteral("i.employee_id")));
    if (m_options.deliveryOrders) {
        sql += QStringLiteral(" UNION ALL SELECT d.employee_id, MIN(d.employee_title),"
                              "  COALESCE(SUM(c.total_price), 0)"
                              " FROM delivery_orders d"
                              " LEFT JOIN delivery_orders_content c ON c.delivery_order_id = d.id"
                              " WHERE d.order_datetime >= :start AND d.order_datetime < :end%1"
                              " GROUP BY d.employee_id")
                   .arg(own(QStringLiteral("d.employee_id")));
    }
    sql += QStringLiteral(") GROUP BY em_id ORDER BY title, em_id");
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

// Type 1 articles, then type 2 services; lines whose article is gone count in neither.
void ReportRun::articles(int type)
{
    QString sql =
        QStringLiteral("SELECT art_id, MIN(title) AS title, SUM(quantity) AS total_quantity FROM ("
                       " SELECT c.art_id AS art_id, c.title AS title, c.quantity AS quantity"
                       " FROM invoices i JOIN invoices_content c ON c.invoice_id = i.id"
                       " JOIN articles a ON a.id = c.art_id"
                       " WHERE i.invoice_datetime >= :start AND i.invoice_datetime < :end"
                       " AND a.type = :type%1")
            .arg(own(QStringLiteral("i.employee_id")));
    if (m_options.deliveryOrders) {
        sql += QStringLiteral(" UNION ALL SELECT c.art_id, c.title, c.quantity"
                              " FROM delivery_orders d"
                              " JOIN delivery_orders_content c ON c.delivery_order_id = d.id"
                              " JOIN articles a ON a.id = c.art_id"
                              " WHERE d.order_datetime >= :start AND d.order_datetime < :end"
                              " AND a.type = :type%1")
                   .arg(own(QStringLiteral("d.employee_id")));
    }
    sql += QStringLiteral(") GROUP BY art_id");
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
            if (qx != qy) {
                return qx > qy;
            }
            return x.value(QStringLiteral("title")).toString() <
                   y.value(QStringLiteral("title")).toString();
        });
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
    const Done ok = m_ok;
    const ReportData data = m_data;
    abandon();
    ok(data);
}
