/*
 * Builds the SQL texts that ReportRun sends, with named values left for it to bind. Apart from
 * schedule, they cover a window with :start included and :end excluded. With own set, ownClause
 * adds an :employee condition that must then be bound; with deliveryOrders, summary, employees and
 * articles append the delivery orders by UNION ALL. ReportRun reads the columns by their aliases,
 * so the two have to agree on the names.
 */
#include "documents/ReportStatements.h"

namespace {

// Begins with AND, so it can only follow another condition; the statements put it last in their
// WHERE. The column is written into the text as it is and cannot be a bound value.
QString ownClause(bool own, const char* column)
{
    return own ? QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" = :employee")
               : QString();
}

} // namespace

QString ReportStatements::schedule()
{
    // When a day has several enabled rows, the one with the lowest id counts.
    return QStringLiteral("SELECT id, time_start, time_end FROM schedule "
                          "WHERE enabled = 1 AND day = :day ORDER BY id LIMIT 1");
}

// Per payment type, its payments of the window (the index on payment type and time).
QString ReportStatements::summary(bool own, bool deliveryOrders)
{
    // The sum is a subquery for each payment type, and COALESCE turns its NULL into 0, so a type
    // without payments still gets a row.
    QString sql =
        QStringLiteral("SELECT title, total_price, order_num FROM ("
                       " SELECT pt.title AS title, COALESCE(("
                       "  SELECT SUM(p.amount_total) FROM invoices_payments p"
                       "  WHERE p.payment_type = pt.id"
                       "  AND p.info_datetime >= :start AND p.info_datetime < :end%1), 0)"
                       "  AS total_price, pt.order_num AS order_num, 0 AS tail, pt.id AS id"
                       " FROM payment_types pt")
            .arg(ownClause(own, "p.info_employee_id"));
    if (deliveryOrders) {
        // The delivery row has order number 999, and its tail of 1 puts it behind payment types
        // that also have 999. A type with 1000 would come after it.
        sql +=
            QStringLiteral(" UNION ALL SELECT :delivery_title, COALESCE(("
                           "  SELECT SUM(c.total_price) FROM delivery_orders d"
                           "  JOIN delivery_orders_content c ON c.delivery_order_id = d.id"
                           "  WHERE d.order_datetime >= :start AND d.order_datetime < :end%1), 0),"
                           "  999, 1, 0")
                .arg(ownClause(own, "d.employee_id"));
    }
    return sql + QStringLiteral(") ORDER BY order_num, tail, id");
}

QString ReportStatements::startCash(bool own)
{
    // With no matching shift SUM still gives one row, holding NULL.
    return QStringLiteral("SELECT SUM(amount_start) AS total FROM shifts"
                          " WHERE datetime_start >= :start AND datetime_start < :end"
                          " AND datetime_end = :open%1")
        .arg(ownClause(own, "employee_id"));
}

QString ReportStatements::deposits(bool own)
{
    return QStringLiteral("SELECT SUM(amount) AS total FROM deposits"
                          " WHERE deposit_datetime >= :start AND deposit_datetime < :end%1")
        .arg(ownClause(own, "employee_id"));
}

// Rates are grouped by their value in millionths, so 0.22 and "0.220000" are one rate.
QString ReportStatements::vats(bool own)
{
    // ROUND comes before CAST so that a product just under 220000 cannot drop to 219999 and form a
    // rate of its own.
    return QStringLiteral("SELECT CAST(ROUND(c.vat * 1000000) AS INTEGER) AS rate,"
                          " SUM(c.total_price) AS value"
                          " FROM invoices i JOIN invoices_content c ON c.invoice_id = i.id"
                          " WHERE i.invoice_datetime >= :start AND i.invoice_datetime < :end%1"
                          " GROUP BY rate ORDER BY rate")
        .arg(ownClause(own, "i.employee_id"));
}

// An invoice without lines adds 0 (the left join).
QString ReportStatements::employees(bool own, bool deliveryOrders)
{
    // The inner part sums per employee within one source and the outer one adds the sources: 100
    // from invoices and 20 from delivery orders make one row of 120. MIN(title) settles on one
    // title when the documents carry different ones.
    QString sql =
        QStringLiteral("SELECT em_id, MIN(title) AS title, SUM(total) AS total_price FROM ("
                       " SELECT i.employee_id AS em_id, MIN(i.employee_title) AS title,"
                       "  COALESCE(SUM(c.total_price), 0) AS total"
                       " FROM invoices i LEFT JOIN invoices_content c ON c.invoice_id = i.id"
                       " WHERE i.invoice_datetime >= :start AND i.invoice_datetime < :end%1"
                       " GROUP BY i.employee_id")
            .arg(ownClause(own, "i.employee_id"));
    if (deliveryOrders) {
        // ALL is needed because a plain UNION drops equal rows: an employee with 20 in both
        // sources would get 20 instead of 40.
        sql += QStringLiteral(" UNION ALL SELECT d.employee_id, MIN(d.employee_title),"
                              "  COALESCE(SUM(c.total_price), 0)"
                              " FROM delivery_orders d"
                              " LEFT JOIN delivery_orders_content c ON c.delivery_order_id = d.id"
                              " WHERE d.order_datetime >= :start AND d.order_datetime < :end%1"
                              " GROUP BY d.employee_id")
                   .arg(ownClause(own, "d.employee_id"));
    }
    return sql + QStringLiteral(") GROUP BY em_id ORDER BY title, em_id");
}

// Lines whose article is gone, or has no id, count as neither articles nor services.
QString ReportStatements::articles(bool own, bool deliveryOrders)
{
    // Single lines are passed up and summed by article id, whatever titles they carry. The order
    // is left to ReportRun, which sorts after rounding.
    QString sql =
        QStringLiteral("SELECT art_id, MIN(title) AS title, SUM(quantity) AS total_quantity FROM ("
                       " SELECT c.art_id AS art_id, c.title AS title, c.quantity AS quantity"
                       " FROM invoices i JOIN invoices_content c ON c.invoice_id = i.id"
                       " JOIN articles a ON a.id = c.art_id"
                       " WHERE i.invoice_datetime >= :start AND i.invoice_datetime < :end"
                       " AND a.type = :type%1")
            .arg(ownClause(own, "i.employee_id"));
    if (deliveryOrders) {
        // ALL matters here for single lines too: two lines with the same article, title and
        // quantity 1 must count as 2.
        sql += QStringLiteral(" UNION ALL SELECT c.art_id, c.title, c.quantity"
                              " FROM delivery_orders d"
                              " JOIN delivery_orders_content c ON c.delivery_order_id = d.id"
                              " JOIN articles a ON a.id = c.art_id"
                              " WHERE d.order_datetime >= :start AND d.order_datetime < :end"
                              " AND a.type = :type%1")
                   .arg(ownClause(own, "d.employee_id"));
    }
    return sql + QStringLiteral(") GROUP BY art_id");
}

QStringList ReportStatements::all(bool own, bool deliveryOrders)
{
    // One entry per statement, not per step: articles stands here once, although ReportRun sends
    // it with type 1 and again with type 2. The schedule statement is not in the list.
    return {summary(own, deliveryOrders),
            startCash(own),
            deposits(own),
            vats(own),
            employees(own, deliveryOrders),
            articles(own, deliveryOrders)};
}
