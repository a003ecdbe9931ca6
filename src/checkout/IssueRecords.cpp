/*
 * Builds the record of an invoice or a delivery order as maps of field names and values, from the
 * receipt, the settings, the signed-in employee, the numbering's params and the issue's inputs.
 * Both builders fill the head through the same helpers for company, partner and position, then
 * turn the receipt lines into rows numbered from 1. The invoice goes on to the protection code,
 * the payments and the references. Nothing is stored or remembered here: a second call reads
 * settings and employee again, so a retry that must save the same record has to keep the first
 * result.
 */
#include "checkout/IssueRecords.h"

#include "checkout/OpenOrderClose.h"
#include "checkout/ReceiptSource.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/SignedInEmployee.h"
#include "documents/InvoiceHandler.h"
#include "shell/GlobalStore.h"

namespace {
QString s(const QString& key)
{
    return Settings::text(key);
}

// Numeric settings enter the record as doubles, ids such as `pos_id` included.
double n(const QString& key)
{
    return Settings::number(key);
}

// Copies the company's details into the head by value, so the record keeps them as they were at
// issue, even when the settings change later.
void company(QVariantMap& head)
{
    // These settings have the same name as their head field, so one key serves for both. The
    // inserts after the loop differ in name, type or source.
    for (const char* key : {"company_title", "company_address", "company_zip", "company_city",
                            "company_country", "company_state", "company_vat_num"}) {
        head.insert(QLatin1String(key), s(QLatin1String(key)));
    }
    head.insert(QStringLiteral("company_is_vat"), n(QStringLiteral("company_is_vat")));
    head.insert(QStringLiteral("pos_id"), n(QStringLiteral("device_id")));
    head.insert(QStringLiteral("pos_title"), s(QStringLiteral("device_title")));
    head.insert(QStringLiteral("currency"), n(QStringLiteral("currency")));
    head.insert(QStringLiteral("lang"), GlobalStore::text(GlobalStore::LANG));
}

void partner(QVariantMap& head, const QVariantMap& p, bool contact)
{
    // The title alone decides whether there is a partner: when it is empty no `partner_` field is
    // inserted, even if an address or VAT number is filled in. Code reading the head must expect
    // these keys to be absent.
    if (p.value(QStringLiteral("title")).toString().isEmpty()) {
        return;
    }
    head.insert(QStringLiteral("partner_id"), 0);
    QStringList fields{QStringLiteral("code"),    QStringLiteral("title"), QStringLiteral("title2"),
                       QStringLiteral("address"), QStringLiteral("zip"),   QStringLiteral("city"),
                       QStringLiteral("vat_num")};
    // The invoice asks for phone and e-mail; the delivery order passes false, so its head has
    // neither key.
    if (contact) {
        fields << QStringLiteral("tel") << QStringLiteral("email");
    }
    for (const QString& f : fields) {
        head.insert(QStringLiteral("partner_") + f, p.value(f).toString());
    }
    head.insert(QStringLiteral("partner_address2"), QString());
    head.insert(QStringLiteral("partner_state"), QString());
    head.insert(QStringLiteral("partner_country"), QStringLiteral("Slovenija"));
    head.insert(QStringLiteral("partner_country_id"), 200);
    // Follows from the VAT number: a filled one gives 1, an empty or absent one 0.
    head.insert(QStringLiteral("partner_is_vat"),
                p.value(QStringLiteral("vat_num")).toString().isEmpty() ? 0 : 1);
}

void position(QVariantMap& head, const ReceiptSource& r)
{
    // A discount of 0 is left out, so a missing `master_discount` stands for none.
    if (r.masterDiscount() != 0) {
        head.insert(QStringLiteral("master_discount"), r.masterDiscount());
    }
    // Compared as text, as in OpenOrderClose::orderToClose(), so the position fields and the order
    // to settle are switched on by the same value.
    if (s(QStringLiteral("orders")) == QLatin1String("1")) {
        head.insert(QStringLiteral("position_id"), r.positionID());
        head.insert(QStringLiteral("position_title"), r.positionTitle());
        head.insert(QStringLiteral("position_note"), r.positionNote());
    }
}

// Turns one receipt line into a content row. Some fields change their name on the way: the line's
// `id` becomes `art_id`, since the row's own `id` is "new", `price` is read from `price_novat` and
// `vat` from `vat_calc`. The caller counts `orderNum`.
QVariantMap line(const QVariantMap& l, int orderNum, bool invoice)
{
    QVariantMap row{{QStringLiteral("id"), QStringLiteral("new")},
                    {QStringLiteral("art_id"), l.value(QStringLiteral("id"))},
                    {QStringLiteral("unit_id"), l.value(QStringLiteral("unit_id")).toDouble()},
                    {QStringLiteral("price"), l.value(QStringLiteral("price_novat"))},
                    {QStringLiteral("vat"), l.value(QStringLiteral("vat_calc"))},
                    {QStringLiteral("currency"), n(QStringLiteral("currency"))},
                    {QStringLiteral("order_num"), orderNum}};
    for (const char* f :
         {"code", "title", "short_desc", "unit_mark", "unit_title", "quantity", "discount"}) {
        row.insert(QLatin1String(f), l.value(QLatin1String(f)));
    }
    // An invoice row has two fields more and its `total_price` is forced to a double; a delivery
    // order passes the value on with the type it has. A line without a total thus gives 0 on an
    // invoice and an invalid variant on a delivery order.
    if (invoice) {
        row.insert(QStringLiteral("vat_nontaxable_id"),
                   l.value(QStringLiteral("vat_nontaxable_id")));
        row.insert(QStringLiteral("total_price"),
                   l.value(QStringLiteral("total_price")).toDouble());
        row.insert(QStringLiteral("lot_number"), l.value(QStringLiteral("lot_number")).toString());
    } else {
        row.insert(QStringLiteral("total_price"), l.value(QStringLiteral("total_price")));
    }
    return row;
}
} // namespace

bool IssueRecords::fiscal()
{
    return Settings::isNonZero(SettingsKeys::bp_id);
}

// Uses the keys partner() reads from a receipt's partner. If `company_title` is empty, partner()
// still writes nothing for this map.
QVariantMap IssueRecords::companyPartner()
{
    return {{QStringLiteral("id"), 0},
            {QStringLiteral("code"), QString()},
            {QStringLiteral("title"), s(QStringLiteral("company_title"))},
            {QStringLiteral("title2"), QString()},
            {QStringLiteral("address"), s(QStringLiteral("company_address"))},
            {QStringLiteral("zip"), s(QStringLiteral("company_zip"))},
            {QStringLiteral("city"), s(QStringLiteral("company_city"))},
            {QStringLiteral("vat_num"), s(QStringLiteral("company_vat_num"))},
            {QStringLiteral("discount"), 0},
            {QStringLiteral("tel"), QString()},
            {QStringLiteral("email"), QString()}};
}

// `in.receipt` is dereferenced at once and must not be null. The order of the steps matters in one
// place: the lines come before the protection code, which needs their sum.
InvoiceData IssueRecords::invoice(const Inputs& in, const QVariantMap& number, const QString& now)
{
    InvoiceData d;
    const ReceiptSource& r = *in.receipt;
    QVariantMap& head = d.head;
    head.insert(QStringLiteral("id"), QStringLiteral("new"));
    head.insert(QStringLiteral("doc_format"), n(SettingsKeys::doc_format));
    // Taken from the numbering's params, so the head carries the number that was really handed
    // out.
    for (const char* f : {"doc_number", "doc_prefix", "pos_prefix", "business_premise_prefix"}) {
        head.insert(QLatin1String(f), number.value(QLatin1String(f)));
    }
    company(head);
    head.insert(QStringLiteral("business_premise_id"), n(SettingsKeys::bp_id));
    head.insert(QStringLiteral("business_premise_title"), s(QStringLiteral("bp_title")));
    head.insert(QStringLiteral("business_unit_id"), n(QStringLiteral("bu_id")));
    head.insert(QStringLiteral("business_unit_title"), s(QStringLiteral("bu_title")));
    head.insert(QStringLiteral("invoice_datetime"), now);
    const QVariantMap transfer = r.transferHead();
    const QString transferNote = transfer.value(QStringLiteral("note")).toString();
    // The transfer's note wins: with "A" there and "B" in the inputs the head gets "A". The note
    // of the inputs counts only when the transfer has none.
    head.insert(QStringLiteral("note"), transferNote.isEmpty() ? in.note : transferNote);
    const QVariantMap employee = SignedInEmployee::row();
    head.insert(QStringLiteral("employee_id"), employee.value(QStringLiteral("id")));
    head.insert(QStringLiteral("employee_code"), employee.value(QStringLiteral("code")));
    head.insert(QStringLiteral("employee_pos_code"), employee.value(QStringLiteral("pos_code")));
    head.insert(QStringLiteral("employee_vat_num"), employee.value(QStringLiteral("vat_num")));
    head.insert(QStringLiteral("employee_title"),
                employee.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                    employee.value(QStringLiteral("surname")).toString());
    head.insert(QStringLiteral("employee_foreign"), employee.value(QStringLiteral("em_foreign")));
    head.insert(QStringLiteral("ref_doc_mod_name"), QString());
    head.insert(QStringLiteral("ref_doc_entry_id"), 0);
    // A transfer head without these keys gives empty texts, so the three fields are present in
    // either case.
    head.insert(QStringLiteral("ref_doc_title"),
                transfer.value(QStringLiteral("doc_title")).toString());
    head.insert(QStringLiteral("text_intro"),
                transfer.value(QStringLiteral("text_intro")).toString());
    head.insert(QStringLiteral("text_outro"),
                transfer.value(QStringLiteral("text_outro")).toString());
    partner(head, r.partnerData(), true);
    position(head, r);

    double sum = 0;
    int order = 1;
    for (const QVariant& l : r.receiptLines()) {
        const QVariantMap lm = l.toMap();
        // Summed from the same lines that become rows: totals of 10.00 and 2.50 give 12.50, with
        // rows numbered 1 and 2.
        sum += lm.value(QStringLiteral("total_price")).toDouble();
        d.content.append(line(lm, order++, true));
    }
    // Defaults for an invoice without fiscal confirmation, inserted in every case so the keys
    // always exist. The branch below overwrites three of them; `furs_eor`, `furs_delay` and
    // `furs_confirmed` stay empty or 0 on a new record.
    head.insert(QStringLiteral("furs"), 0);
    head.insert(QStringLiteral("furs_zoi"), QString());
    head.insert(QStringLiteral("furs_eor"), QString());
    head.insert(QStringLiteral("furs_delay"), 0);
    head.insert(QStringLiteral("furs_confirmed"), 0);
    head.insert(QStringLiteral("furs_qr_value"), QString());
    if (fiscal()) {
        // Made from the same `now` that went into `invoice_datetime`, the taken number and the sum
        // of the lines; the QR value then needs the finished code. Reading the clock again here
        // could give a code that does not match the head.
        const QString zoi = InvoiceHandler::_fursGenerateZoi(
            now, number.value(QStringLiteral("doc_number")).toLongLong(),
            s(SettingsKeys::bp_prefix), s(SettingsKeys::doc_prefix), sum);
        head.insert(QStringLiteral("furs"), 1);
        head.insert(QStringLiteral("furs_zoi"), zoi);
        head.insert(QStringLiteral("furs_qr_value"), InvoiceHandler::_fursGenerateQRcode(zoi, now));
    }

    // The counter is shared by the lists, so it goes back to 1 before each of them.
    order = 1;
    const QVariant employeeId = employee.value(QStringLiteral("id"));
    for (const PaymentEntry& p : in.payments) {
        d.payments.append(
            QVariantMap{{QStringLiteral("id"), QStringLiteral("new")},
                        {QStringLiteral("payment_type"), p.payment_id},
                        {QStringLiteral("payment_type_title"), p.payment_title},
                        {QStringLiteral("payment_type_doc_connect_value"), p.doc_connect_value},
                        {QStringLiteral("amount_receive"), p.receive},
                        {QStringLiteral("amount_return"), p.return_},
                        {QStringLiteral("amount_total"), p.total},
                        {QStringLiteral("info_datetime"), now},
                        {QStringLiteral("info_employee_id"), employeeId},
                        {QStringLiteral("order_num"), order++}});
        // A transaction is added only when the payment has both a connect value and the full data.
        // The two lists can therefore differ in length: one plain and one connected payment give
        // two payments and one transaction, so never match them by index.
        if (!p.doc_connect_value.isEmpty() && p.doc_connect_full_data) {
            d.transactions.append(*p.doc_connect_full_data);
        }
    }
    // Absent and empty are different: without a value `d.references` is left untouched, while a
    // return with no chosen reference sets an empty list.
    if (in.references) {
        QVariantList refs;
        order = 1;
        for (const VoidPartReference& v : *in.references) {
            refs.append(
                QVariantMap{{QStringLiteral("id"), QStringLiteral("new")},
                            {QStringLiteral("invoice_id"), 0},
                            {QStringLiteral("doc_format"), v.doc_format},
                            {QStringLiteral("doc_number"), v.doc_number},
                            {QStringLiteral("doc_prefix"), v.doc_prefix},
                            {QStringLiteral("pos_prefix"), v.pos_prefix},
                            {QStringLiteral("business_premise_prefix"), v.business_premise_prefix},
                            {QStringLiteral("doc_datetime"), v.doc_datetime},
                            {QStringLiteral("order_num"), order++}});
        }
        d.references = refs;
    }
    // The same function picks the order that OpenOrderClose::run() closes, so both name the same
    // one as long as the receipt and the setting do not change in between. It is 0 when there is
    // no order to settle.
    d.settlesOrder = OpenOrderClose::orderToClose(in.receipt);
    return d;
}

// Takes the path of invoice() without sum, protection code, payments or references, and without
// the format and premise fields. The note comes straight from the inputs; the transfer head is not
// consulted. `in.receipt` must not be null here either.
DeliveryOrderData IssueRecords::deliveryOrder(const Inputs& in, const QVariantMap& number,
                                              const QString& now)
{
    DeliveryOrderData d;
    const ReceiptSource& r = *in.receipt;
    QVariantMap& head = d.head;
    head.insert(QStringLiteral("id"), QStringLiteral("new"));
    for (const char* f : {"doc_number", "doc_prefix", "pos_prefix"}) {
        head.insert(QLatin1String(f), number.value(QLatin1String(f)));
    }
    company(head);
    head.insert(QStringLiteral("order_datetime"), now);
    head.insert(QStringLiteral("note"), in.note);
    const QVariantMap employee = SignedInEmployee::row();
    head.insert(QStringLiteral("employee_id"), employee.value(QStringLiteral("id")));
    head.insert(QStringLiteral("employee_code"), employee.value(QStringLiteral("code")));
    head.insert(QStringLiteral("employee_title"),
                employee.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                    employee.value(QStringLiteral("surname")).toString());
    partner(head, r.partnerData(), false);
    position(head, r);
    int order = 1;
    for (const QVariant& l : r.receiptLines()) {
        d.content.append(line(l.toMap(), order++, false));
    }
    d.settlesOrder = OpenOrderClose::orderToClose(in.receipt);
    return d;
}
