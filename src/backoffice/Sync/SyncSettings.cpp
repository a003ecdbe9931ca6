/*
 * Fetches the settings and checks the reply's shape, the required app version and the fiscal year
 * before anything is stored, so a refused reply changes nothing. It then reads the highest
 * document numbers used on this device, merges them with the stored and received sequences, and
 * writes the settings key by key. Last come the payment types and the schedule, one table after
 * the other. Every database read or refill starts the next stage from its callback, and the reply
 * is handed along by value.
 */
#include "backoffice/Sync/SyncSettings.h"

#include "backoffice/ApiResponse.h"
#include "backoffice/Sync/DocumentNumbers.h"
#include "backoffice/Sync/SyncValues.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The settings keys in the order they are written, each with the reply field it comes from
// ("company_data.title": a member of an object of the reply). Empty: merged.
const QList<std::pair<const char*, const char*>>& keyTable()
{
    // A dot in the right-hand name reaches one object deep. The names are looked up as spelled
    // here, so altering a spelling such as thousands_sepearator changes which reply field is read.
    // A key with an empty source is written only if writeSettings has a branch for it; a new one
    // without a branch would be skipped silently.
    static const QList<std::pair<const char*, const char*>> table = {
        {"device_id", "device_id"},
        {"device_title", "device_title"},
        {"device_type", "device_type"},
        {"device_msg", "device_msg"},
        {"device_lang", "device_lang"},
        {"partners", "partners"},
        {"partners_cat_id", "partners_cat_id"},
        {"positions", "positions"},
        {"history_limit", "history_limit"},
        {"date_format", "date_format"},
        {"time_format", "time_format"},
        {"number_decimal_precision", "decimal_precision"},
        {"number_art_decimal_precision", "art_decimal_precision"},
        {"number_decimal_separator", "decimal_separator"},
        {"number_thousand_separator", "thousands_sepearator"},
        {"company_title", "company_data.title"},
        {"company_address", "company_data.address"},
        {"company_address2", "company_data.address2"},
        {"company_zip", "company_data.zip"},
        {"company_city", "company_data.city"},
        {"company_is_vat", "company_data.is_vat"},
        {"company_vat_num", "company_data.vat_num"},
        {"company_country", "company_data.country"},
        {"company_country_id", "company_data.country_id"},
        {"company_state", "company_data.state"},
        {"bu_id", "bu_data.id"},
        {"bu_title", "bu_data.title"},
        {"bu_address", "bu_data.address"},
        {"bu_address2", "bu_data.address2"},
        {"bu_zip", "bu_data.zip"},
        {"bu_city", "bu_data.city"},
        {"bu_country", "bu_data.country"},
        {"bu_state", "bu_data.state"},
        {"doc_fy_reset", "doc_fy_reset"},
        {"doc_format", "doc_format"},
        {"doc_last_number", ""},
        {"doc_last_year", ""},
        {"doc_prefix", "doc_prefix"},
        {"doc_num_length", "doc_num_length"},
        {"bp_id", "business_premise_id"},
        {"bp_title", "business_premise_title"},
        {"bp_prefix", "business_premise_prefix"},
        {"orders", "orders"},
        {"orders_doc_last_number", ""},
        {"orders_doc_last_year", ""},
        {"delivery_orders", "delivery_orders"},
        {"delivery_orders_print_copies", "delivery_orders_print_copies"},
        {"delivery_orders_default_partner", "delivery_orders_default_partner"},
        {"delivery_orders_doc_last_number", ""},
        {"delivery_orders_doc_last_year", ""},
        {"doc_fyear", "fyear"},
        {"currency", "currency"},
        {"currency_title", "currency_title"},
        {"print_duplicate", "print_duplicate"},
        {"boot_autosync", "boot_autosync"},
        {"schedule", "schedule"},
        {"shifts", "shifts"},
        {"amount_min", "amount_min"},
        {"cash_deposit", "cash_deposit"},
        {"payment_bankart", "payment_bankart"},
        {"payment_moneta", "payment_moneta"},
    };
    return table;
}

// Splits at the first dot: "bu_data.title" takes the object "bu_data" and then its "title". A
// missing object or member gives an invalid value, not an error.
QVariant field(const QVariantMap& data, const QString& path)
{
    const int dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        return data.value(path);
    }
    return data.value(path.left(dot)).toMap().value(path.mid(dot + 1));
}

// The decimal number at the start of a version text: "1.4.2" reads as 1.4; none: NaN.
double leadingNumber(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        return ApiResponse::numeric(value);
    }
    // Anchored at the start, so text after the number is ignored and text before it prevents a
    // match: ".5" reads as 0.5, "v2" as NaN.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch m = re.match(value.toString());
    return m.hasMatch() ? m.captured(1).toDouble() : std::numeric_limits<double>::quiet_NaN();
}

// A value that is not a finite number counts as off, any finite number but 0 as on.
bool switchOn(const QVariant& value)
{
    const double n = ApiResponse::numeric(value);
    return std::isfinite(n) && n != 0;
}

} // namespace

void SyncSettings::_exec()
{
    status(QStringLiteral("sync_pos_data"));
    pull(QStringLiteral("get_settings"), {{QStringLiteral("local_date"), FormatHelper::_getNow()}},
         Expect::Object, [this](const QVariant& reply) {
             status(QStringLiteral("sync_pos_updating"));
             const QVariantMap data = reply.toMap();
             // The later code reads these with toMap() and toList(), which turn a wrong type into
             // an empty container; without this check such a reply would blank the company
             // settings and empty the payment and schedule tables.
             if (data.value(QStringLiteral("company_data")).typeId() != QMetaType::QVariantMap ||
                 data.value(QStringLiteral("bu_data")).typeId() != QMetaType::QVariantMap ||
                 data.value(QStringLiteral("payment_types")).typeId() != QMetaType::QVariantList ||
                 data.value(QStringLiteral("schedule_data")).typeId() != QMetaType::QVariantList) {
                 fail();
                 return;
             }
             const double required = leadingNumber(data.value(QStringLiteral("req_app_version")));
             const double own = leadingNumber(Settings::_appVer());
             // The check applies when both versions are readable; otherwise the step goes on.
             // Required "1.5.0" against own "1.4.2" compares 1.5 with 1.4 and stops with error 4,
             // while equal numbers pass.
             if (std::isfinite(required) && std::isfinite(own) && required > own) {
                 fail(4, QStringLiteral("sync_update_avail"));
                 return;
             }
             const double fyear = ApiResponse::numeric(data.value(QStringLiteral("fyear")));
             // A fiscal year that is absent, unreadable or 0 ends the step with error 3 while the
             // stored settings are still untouched.
             if (!std::isfinite(fyear) || fyear == 0) {
                 fail(3, QStringLiteral("sync_fy_missing"));
                 return;
             }
             readFloors(data);
         });
}

// The delivery query starts inside the callback of the invoice query, since both use the step's
// one pair of database listeners and must not overlap.
void SyncSettings::readFloors(const QVariantMap& data)
{
    // The highest numbers issued here this year under the prefixes the reply puts in force;
    // doc_number is an INTEGER column, so its plain highest value comes from the numbering index.
    const int year = Clock::now().date().year();
    const QString docFormat = SyncValues::text(data.value(QStringLiteral("doc_format")));
    QString invoices =
        QStringLiteral("SELECT MAX(doc_number) AS n FROM invoices WHERE doc_prefix = :year "
                       "AND pos_prefix = :pos");
    QVariantMap values{
        {QStringLiteral("year"), QString::number(year)},
        {QStringLiteral("pos"), SyncValues::text(data.value(QStringLiteral("doc_prefix")))}};
    // Under this format the numbers are counted per business premise, so the highest one is looked
    // for within the premise prefix as well.
    if (docFormat == QLatin1String("2")) {
        invoices += QStringLiteral(" AND business_premise_prefix = :bp");
        values.insert(QStringLiteral("bp"),
                      SyncValues::text(data.value(QStringLiteral("business_premise_prefix"))));
    }
    query(invoices, values, [this, data, values](const QVariantList& rows) {
        // MAX over no matching rows gives one row with NULL, which reads as 0: no number issued
        // yet.
        const qint64 invoiceMax = rows.value(0).toMap().value(QStringLiteral("n")).toLongLong();
        QVariantMap deliveryValues = values;
        // The delivery statement has no :bp placeholder, so the value bound for the invoice
        // statement is taken out.
        deliveryValues.remove(QStringLiteral("bp"));
        query(QStringLiteral("SELECT MAX(doc_number) AS n FROM delivery_orders "
                             "WHERE doc_prefix = :year AND pos_prefix = :pos"),
              deliveryValues, [this, data, invoiceMax](const QVariantList& found) {
                  const qint64 deliveryMax =
                      found.value(0).toMap().value(QStringLiteral("n")).toLongLong();
                  writeSettings(data, invoiceMax, deliveryMax);
              });
    });
}

void SyncSettings::writeSettings(const QVariantMap& data, qint64 invoiceMax, qint64 deliveryMax)
{
    using namespace SettingsKeys;
    // Read in full before the loop below, which overwrites these same keys, the two prefixes among
    // them, with the reply's values; merge() needs what was in force until now.
    DocumentNumbers::Stored stored;
    stored.docLastNumber = Settings::text(doc_last_number);
    stored.docLastYear = Settings::text(doc_last_year);
    stored.docPrefix = Settings::text(doc_prefix);
    stored.bpPrefix = Settings::text(bp_prefix);
    stored.ordersLastNumber = Settings::text(orders_doc_last_number);
    stored.ordersLastYear = Settings::text(orders_doc_last_year);
    stored.deliveryLastNumber = Settings::text(delivery_orders_doc_last_number);
    stored.deliveryLastYear = Settings::text(delivery_orders_doc_last_year);
    const int year = Clock::now().date().year();
    const DocumentNumbers::Merged merged =
        DocumentNumbers::merge(stored, data, year, invoiceMax, deliveryMax);
    // Taken from the reply, not from the stored settings, because the reply's switches are the
    // ones about to be in force.
    const bool ordersOn = switchOn(data.value(QStringLiteral("orders")));
    const bool deliveryOn = switchOn(data.value(QStringLiteral("delivery_orders")));
    const QString yearText = QString::number(year);

    for (const auto& [key, source] : keyTable()) {
        const QString k = QLatin1String(key);
        // A non-empty source is a plain copy from the reply; the branches after it supply the
        // merged sequence values.
        if (*source) {
            Settings::_writeLocalSettings(k, SyncValues::text(field(data, QLatin1String(source))));
        } else if (k == doc_last_number) {
            Settings::_writeLocalSettings(k, QString::number(merged.invoice));
        } else if (k == doc_last_year) {
            Settings::_writeLocalSettings(k, yearText);
        } else if (k == orders_doc_last_number && ordersOn) {
            Settings::_writeLocalSettings(k, QString::number(merged.orders));
        } else if (k == orders_doc_last_year && ordersOn) {
            Settings::_writeLocalSettings(k, yearText);
        } else if (k == delivery_orders_doc_last_number && deliveryOn) {
            Settings::_writeLocalSettings(k, QString::number(merged.delivery));
        } else if (k == delivery_orders_doc_last_year && deliveryOn) {
            Settings::_writeLocalSettings(k, yearText);
        }
    }

    // Built member by member so that extra fields of the reply do not reach the insert as columns;
    // the switch and ordering fields are converted to numbers on the way.
    QVariantList payments;
    for (const QVariant& v : data.value(QStringLiteral("payment_types")).toList()) {
        const QVariantMap p = v.toMap();
        payments << QVariantMap{
            {QStringLiteral("id"), p.value(QStringLiteral("id"))},
            {QStringLiteral("title"), p.value(QStringLiteral("title"))},
            {QStringLiteral("doc_connect"), p.value(QStringLiteral("doc_connect"))},
            {QStringLiteral("payment_system"), p.value(QStringLiteral("payment_system"))},
            {QStringLiteral("default_value_enabled"),
             SyncValues::number(p.value(QStringLiteral("default_value_enabled")))},
            {QStringLiteral("default_value"), p.value(QStringLiteral("default_value"))},
            {QStringLiteral("order_num"),
             SyncValues::number(p.value(QStringLiteral("order_num")))}};
    }
    QVariantList schedule;
    for (const QVariant& v : data.value(QStringLiteral("schedule_data")).toList()) {
        const QVariantMap s = v.toMap();
        schedule << QVariantMap{
            {QStringLiteral("id"), s.value(QStringLiteral("id"))},
            {QStringLiteral("enabled"), SyncValues::number(s.value(QStringLiteral("enabled")))},
            {QStringLiteral("day"), SyncValues::number(s.value(QStringLiteral("day")))},
            {QStringLiteral("time_start"), s.value(QStringLiteral("time_start"))},
            {QStringLiteral("time_end"), s.value(QStringLiteral("time_end"))},
            {QStringLiteral("order_num"),
             SyncValues::number(s.value(QStringLiteral("order_num")))}};
    }
    // The second refill waits for the first, as both listen for the same completion event. The
    // settings have been written by now, so a failed refill ends the step with an error but does
    // not take them back.
    refill(QStringLiteral("payment_types"), payments, {}, [this, schedule] {
        refill(QStringLiteral("schedule"), schedule, {}, [this] { complete(); });
    });
}
