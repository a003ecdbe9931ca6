/*
 * Turns a stored order into the named values that a print template fills in. Both printouts start
 * from common(), which builds the line rows, the total, the number, the dates and the staff
 * fields. The open order then adds company data from the settings and a count of units, while the
 * delivery order adds the company data stored in its own head and the VAT values. Nothing is kept
 * between calls; the number format and the company settings are read anew for each printout.
 */
#include "documents/OrderPrintData.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/VatRates.h"

namespace {

// A missing column and a null value both come out as an empty text, so callers need no check of
// their own.
QString text(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    return v.isNull() ? QString() : v.toString();
}

int decimals()
{
    return static_cast<int>(Settings::integer(SettingsKeys::number_decimal_precision, 2));
}

QString orderNumber(const QVariantMap& head)
{
    return FormatHelper::_formatDocNumber(head.value(QStringLiteral("doc_number")),
                                          text(head, "doc_prefix"), text(head, "pos_prefix"));
}

QVariantMap partner(const QVariantMap& head, bool withCode)
{
    // The title decides whether there is a partner at all: without it the map is empty, even when
    // an address or VAT number is filled in.
    if (text(head, "partner_title").isEmpty()) {
        return {};
    }
    QVariantMap p;
    if (withCode) {
        p.insert(QStringLiteral("partner_code"), text(head, "partner_code"));
    }
    for (const char* key : {"partner_title", "partner_title2", "partner_address", "partner_zip",
                            "partner_city", "partner_vat_num"}) {
        p.insert(QLatin1String(key), text(head, key));
    }
    return p;
}

// The lines, the total and the keys that both printouts share; `issued` names the head's
// date-time column.
QVariantMap common(const QVariantMap& head, const QVariantList& content, const char* issued,
                   const QString& titleKey)
{
    const int p = decimals();
    // Built from the whole content before the loop, because each row asks it for the letter of its
    // own rate.
    const VatRates rates(content);
    QVariantMap data;
    QVariantList rows;
    double total = 0;
    for (const QVariant& v : content) {
        const QVariantMap line = v.toMap();
        const double rate = VatRates::amount(line.value(QStringLiteral("vat")));
        const double price = VatRates::amount(line.value(QStringLiteral("price")));
        const double lineTotal = VatRates::amount(line.value(QStringLiteral("total_price")));
        // The running sum goes through VatRates::amount after each addition, so the total is
        // treated the same way as a single line's amount.
        total = VatRates::amount(total + lineTotal);
        // The rate is a fraction that is added to the price here: a price of 10 at a rate of 0.2
        // prints as 12. The line total is printed as stored, with neither VAT nor discount applied
        // to it.
        rows.append(QVariantMap{
            {QStringLiteral("art_title"), text(line, "title")},
            {QStringLiteral("art_note"), text(line, "short_desc")},
            {QStringLiteral("art_unit"), text(line, "unit_mark")},
            {QStringLiteral("art_vat_percents"), VatRates::percentText(rate)},
            {QStringLiteral("art_vat_char"), rates.letterOf(rate)},
            {QStringLiteral("art_price"), FormatHelper::_formatPrice(price * (1 + rate), p)},
            {QStringLiteral("art_quantity"),
             VatRates::quantityText(line.value(QStringLiteral("quantity")))},
            {QStringLiteral("art_discount_percents"),
             VatRates::quantityText(line.value(QStringLiteral("discount")))},
            {QStringLiteral("art_total_price"), FormatHelper::_formatPrice(lineTotal, p)},
            // Open-order lines have no batch number: an empty text, never a bare placeholder.
            {QStringLiteral("art_lot_number"), text(line, "lot_number")},
        });
    }
    data.insert(QStringLiteral("art_row"), rows);
    data.insert(QStringLiteral("art_total"), FormatHelper::_formatPrice(total, p));
    const QString number = orderNumber(head);
    data.insert(QStringLiteral("order_number"), number);
    data.insert(QStringLiteral("print_title"), LangPack::tr(titleKey) + QLatin1Char(' ') + number);
    // One column supplies both the date and the time: datetime_start for open orders,
    // order_datetime for delivery orders.
    const QString when = text(head, issued);
    data.insert(QStringLiteral("order_date"), FormatHelper::_formatDateAsString(when));
    data.insert(QStringLiteral("order_time"), FormatHelper::_formatTimeAsString(when));
    data.insert(QStringLiteral("pos_title"), text(head, "pos_title"));
    data.insert(QStringLiteral("position_title"), text(head, "position_title"));
    const QString employee = text(head, "employee_title");
    data.insert(QStringLiteral("employee_title"),
                employee.isEmpty() ? QStringLiteral("/") : employee);
    return data;
}

} // namespace

QVariantMap OrderPrintData::order(const OrderData& record)
{
    QVariantMap data =
        common(record.head, record.content, "datetime_start", QStringLiteral("order_doc"));
    // Open orders store no company data: the settings stand for it.
    for (const QString& key :
         {SettingsKeys::company_title, SettingsKeys::company_address, SettingsKeys::company_zip,
          SettingsKeys::company_city, SettingsKeys::company_vat_num}) {
        // The settings key serves as the name of the value too, so a renamed key would also change
        // what the template has to refer to.
        data.insert(key, Settings::text(key));
    }
    data.insert(QStringLiteral("partner"), partner(record.head, false));
    // Adds up quantities whatever their units: lines with quantities 2 and 3 give 5, printed with
    // an "x" behind it.
    double units = 0;
    for (const QVariant& v : record.content) {
        units =
            VatRates::amount(units + VatRates::amount(v.toMap().value(QStringLiteral("quantity"))));
    }
    data.insert(QStringLiteral("units_total"), VatRates::quantityText(units) + QLatin1Char('x'));
    return data;
}

QVariantMap OrderPrintData::deliveryOrder(const DeliveryOrderData& record)
{
    const int p = decimals();
    QVariantMap data =
        common(record.head, record.content, "order_datetime", QStringLiteral("delivery_order_doc"));
    // Taken from the head, so a reprint shows the company data stored with the document even after
    // the settings have changed.
    for (const char* key :
         {"company_title", "company_address", "company_zip", "company_city", "company_vat_num"}) {
        data.insert(QLatin1String(key), text(record.head, key));
    }
    data.insert(QStringLiteral("partner"), partner(record.head, true));
    // Merges the VAT values into the map; one whose name is already present would replace the
    // earlier value.
    data.insert(VatRates::printValues(VatRates(record.content).rows(p), p));
    return data;
}
