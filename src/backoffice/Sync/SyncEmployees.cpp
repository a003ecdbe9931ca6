/*
 * Asks for the employee list, converts each entry to a table row and hands the rows to one refill
 * of the table, completing when that is done. The columns are named one by one, so a member of the
 * reply that is not listed here is not stored.
 */
#include "backoffice/Sync/SyncEmployees.h"

#include "backoffice/Sync/SyncValues.h"

namespace {

QVariantMap employeeRow(const QVariantMap& e)
{
    QVariantMap row;
    row.insert(QStringLiteral("id"), e.value(QStringLiteral("id")));
    for (const char* c :
         {"code", "name", "surname", "vat_num", "pin_num", "card_num", "pos_code"}) {
        row.insert(QLatin1String(c), SyncValues::text(e.value(QLatin1String(c))));
    }
    for (const char* c : {"manager", "em_foreign"}) {
        row.insert(QLatin1String(c), SyncValues::number(e.value(QLatin1String(c))));
    }
    // Like the id, these are passed on as received, without the conversion to text or number that
    // the other columns get.
    for (const char* c : {"reports", "reports_employees", "reports_summary", "reports_vats",
                          "reports_articles", "reports_services", "reports_self_traffic_only"}) {
        row.insert(QLatin1String(c), e.value(QLatin1String(c)));
    }
    row.insert(QStringLiteral("image_file_remote"),
               SyncValues::text(e.value(QStringLiteral("image_file"))));
    return row;
}

} // namespace

void SyncEmployees::_exec()
{
    status(QStringLiteral("sync_employees_data"));
    pull(QStringLiteral("get_employees"), {}, Expect::List, [this](const QVariant& data) {
        status(QStringLiteral("sync_employees_updating"));
        QVariantList rows;
        // An empty list gives no rows, and the refill is still called with them.
        for (const QVariant& e : data.toList()) {
            rows << employeeRow(e.toMap());
        }
        refill(QStringLiteral("employees"), rows,
               progressStatus(QStringLiteral("sync_employees_updating")), [this] { complete(); });
    });
}
