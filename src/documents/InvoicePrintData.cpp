/*
 * Turns an invoice record into the map of ready-to-print texts that the template reads. The build
 * walks the lines, payments and card or mobile transactions once each, collecting a list of row
 * maps for each kind, and then adds the head's own values. Small helpers format the number,
 * partner, fiscal block and receipts from single rows. Nothing is read from the database or
 * written back; apart from the record and the copy count, the result depends on settings and the
 * language pack.
 */
#include "documents/InvoicePrintData.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/VatRates.h"

#include <QStringList>

namespace {

// A missing key and a stored NULL both come out as an empty string, so callers need only test
// isEmpty().
QString text(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    return v.isNull() ? QString() : v.toString();
}

// Decides both how the number is composed and whether an unregistered invoice still gets a fiscal
// block, so the two choices stay in step.
bool formatTwo(const QVariantMap& head)
{
    return FormatHelper::_roundNum(head.value(QStringLiteral("doc_format")), 0) == 2;
}

QString invoiceNumber(const QVariantMap& head, int copyCount)
{
    QString number;
    // Under format 2 the premise and device prefixes go in together as a list and `doc_prefix` is
    // not used; otherwise `doc_prefix` and `pos_prefix` are passed separately.
    if (formatTwo(head)) {
        number = FormatHelper::_formatDocNumber(
            head.value(QStringLiteral("doc_number")), QVariant(),
            QStringList{text(head, "business_premise_prefix"), text(head, "pos_prefix")}, false);
    } else {
        number = FormatHelper::_formatDocNumber(head.value(QStringLiteral("doc_number")),
                                                text(head, "doc_prefix"), text(head, "pos_prefix"));
    }
    // A count of 0 leaves the number plain. A count of 2 appends a space, the translated word for
    // a copy and " 2".
    if (copyCount >= 1) {
        number += QLatin1Char(' ') + LangPack::tr(QStringLiteral("invoice_doc_copy")) +
                  QLatin1Char(' ') + QString::number(copyCount);
    }
    return number;
}

QVariantMap partner(const QVariantMap& head)
{
    // The title decides whether there is a partner at all: without it the map is empty, even if an
    // address or tax number is stored.
    if (text(head, "partner_title").isEmpty()) {
        return {};
    }
    QVariantMap p{{QStringLiteral("service_date"),
                   FormatHelper::_formatDateAsString(text(head, "invoice_datetime"))}};
    for (const char* key :
         {"partner_code", "partner_title", "partner_title2", "partner_address", "partner_zip",
          "partner_city", "partner_vat_num", "partner_tel", "partner_email"}) {
        p.insert(QLatin1String(key), text(head, key));
    }
    return p;
}

// An invoice registered with the tax authority carries its fiscal data; an unregistered one
// carries none, except under format 2, whose templates hold a fiscal block: it shows fixed
// stand-ins there.
QVariant fiscalData(const QVariantMap& head)
{
    QString zoi;
    QString eor;
    QString barcode;
    if (Settings::isOnValue(head.value(QStringLiteral("furs")))) {
        // The dashes go so that the halves below split evenly: a 36-character code with four
        // dashes becomes 32 characters, 16 in each half.
        zoi = text(head, "furs_zoi").remove(QLatin1Char('-'));
        eor = text(head, "furs_eor").remove(QLatin1Char('-'));
        // A registered invoice may have no EOR stored yet. It then prints a slash followed by
        // blanks, so `eor1` starts with "/" and `eor2` is all spaces.
        if (eor.isEmpty()) {
            eor = QLatin1Char('/') + QString(32, QLatin1Char(' '));
        }
        barcode = text(head, "furs_qr_value");
    } else if (formatTwo(head)) {
        zoi = QString(32, QLatin1Char('0'));
        eor = QString(32, QLatin1Char(' '));
        barcode = QString(39, QLatin1Char('0')) + QStringLiteral("12345678") +
                  QString(12, QLatin1Char('0'));
    } else {
        // This yields an invalid QVariant, not an empty map; build() relies on that to leave out
        // the `fiscal_data` key.
        return {};
    }
    return QVariantMap{{QStringLiteral("zoi"), zoi},
                       {QStringLiteral("eor"), eor},
                       {QStringLiteral("barcode_value"), barcode},
                       {QStringLiteral("zoi1"), zoi.left(16)},
                       {QStringLiteral("zoi2"), zoi.mid(16)},
                       {QStringLiteral("eor1"), eor.left(16)},
                       {QStringLiteral("eor2"), eor.mid(16)}};
}

QVariantMap cardReceipt(const QVariantMap& t, int p)
{
    // Only the last four characters of the card number reach the print: a number ending in 1234
    // becomes fifteen X characters followed by 1234.
    return {
        {QStringLiteral("card_name"), text(t, "company_name")},
        {QStringLiteral("card_type"), text(t, "card_data_source")},
        {QStringLiteral("aid"), text(t, "aid_number")},
        {QStringLiteral("card_number"),
         QString(15, QLatin1Char('X')) + text(t, "card_number").right(4)},
        {QStringLiteral("tid"), text(t, "tid_number")},
        {QStringLiteral("mid"), text(t, "mid_number")},
        {QStringLiteral("seq"), text(t, "trans_number")},
        {QStringLiteral("ref"), text(t, "reference_id")},
        {QStringLiteral("status"), text(t, "display_msg")},
        {QStringLiteral("auth"), text(t, "auth_code")},
        {QStringLiteral("amount"),
         FormatHelper::_formatPrice(VatRates::amount(t.value(QStringLiteral("trans_amount"))), p)}};
}

QVariantMap mobileReceipt(const QVariantMap& t, int p)
{
    const QString lastAccess = text(t, "last_access");
    // The code is masked by position, keeping the characters at indexes 10 to 13:
    // "1234567890123456" prints as "XXXX XXXX XX12 34XX". The `vcn` value is treated alike, with
    // indexes 15 to 18 kept between two X characters.
    const QString mp = text(t, "mp_code");
    // Only the exact value "osebna" gets the prefix "1 - "; any other text, even an empty one,
    // gets "2 - ".
    const QString cardType = text(t, "card_type");
    return {
        {QStringLiteral("issuer_name"), text(t, "issuer_name")},
        {QStringLiteral("last_access"), FormatHelper::_formatDateAsString(lastAccess) +
                                            QStringLiteral(", ") +
                                            FormatHelper::_formatTimeAsString(lastAccess)},
        {QStringLiteral("mp_code"), QStringLiteral("XXXX XXXX XX") + mp.mid(10, 2) +
                                        QLatin1Char(' ') + mp.mid(12, 2) + QStringLiteral("XX")},
        {QStringLiteral("vcn"), QLatin1Char('X') + text(t, "vcn").mid(15, 4) + QLatin1Char('X')},
        {QStringLiteral("card_type"),
         (cardType == QLatin1String("osebna") ? QStringLiteral("1 - ") : QStringLiteral("2 - ")) +
             cardType},
        {QStringLiteral("tid"), text(t, "tid")},
        {QStringLiteral("acquirer_name"), text(t, "acquirer_name")},
        {QStringLiteral("reference_id"),
         FormatHelper::_chunkSplit(text(t, "reference_id"), 4, QStringLiteral(" "))},
        {QStringLiteral("amount"),
         FormatHelper::_formatPrice(VatRates::amount(t.value(QStringLiteral("amount"))), p)}};
}

} // namespace

QVariantMap InvoicePrintData::build(const InvoiceData& record, int copyCount)
{
    const int p = static_cast<int>(Settings::integer(SettingsKeys::number_decimal_precision, 2));
    // Net unit prices have their own precision, `pa`, so they can show more decimals than the
    // gross prices and totals, which use `p`.
    const int pa =
        static_cast<int>(Settings::integer(SettingsKeys::number_art_decimal_precision, 2));
    const QVariantMap& head = record.head;
    QVariantMap data;

    // Built from all lines before the loop, because each row asks it for the letter of its rate
    // and the VAT summary below must use the same letters.
    const VatRates rates(record.content);
    QVariantList artRows;
    double artTotal = 0;
    for (const QVariant& v : record.content) {
        const QVariantMap line = v.toMap();
        // The rate is a fraction, not a percentage: a net price of 10 at 0.22 gives a gross unit
        // price of 10 * 1.22 = 12.20.
        const double rate = VatRates::amount(line.value(QStringLiteral("vat")));
        const double price = VatRates::amount(line.value(QStringLiteral("price")));
        // The line total is taken as stored, not recomputed from price, quantity and discount, so
        // the print agrees with the saved invoice.
        const double total = VatRates::amount(line.value(QStringLiteral("total_price")));
        artTotal = VatRates::amount(artTotal + total);
        artRows.append(QVariantMap{
            {QStringLiteral("art_code"), text(line, "code")},
            {QStringLiteral("art_title"), text(line, "title")},
            {QStringLiteral("art_note"), text(line, "short_desc")},
            {QStringLiteral("art_unit"), text(line, "unit_mark")},
            {QStringLiteral("art_vat_percents"), VatRates::percentText(rate)},
            {QStringLiteral("art_vat_char"), rates.letterOf(rate)},
            {QStringLiteral("art_price_novat"), FormatHelper::_formatPrice(price, pa)},
            {QStringLiteral("art_price"), FormatHelper::_formatPrice(price * (1 + rate), p)},
            {QStringLiteral("art_quantity"),
             VatRates::quantityText(line.value(QStringLiteral("quantity")))},
            {QStringLiteral("art_discount_percents"),
             VatRates::quantityText(line.value(QStringLiteral("discount")))},
            {QStringLiteral("art_total_price"), FormatHelper::_formatPrice(total, p)},
            {QStringLiteral("art_lot_number"), text(line, "lot_number")},
        });
    }
    data.insert(QStringLiteral("art_row"), artRows);
    data.insert(QStringLiteral("art_total"), FormatHelper::_formatPrice(artTotal, p));

    // Merges the VAT values into the top level of the map, next to `art_row`, instead of nesting
    // them under a key.
    data.insert(VatRates::printValues(rates.rows(p), p));

    const QVariant fiscal = fiscalData(head);
    // An invoice without fiscal data gets no key here, unlike `partner`, which is present even
    // when its map is empty.
    if (fiscal.isValid()) {
        data.insert(QStringLiteral("fiscal_data"), fiscal);
    }

    QStringList paymentTypes;
    QVariantList paymentRows;
    for (const QVariant& v : record.payments) {
        const QVariantMap pay = v.toMap();
        // Titles are not merged, so two payments of the same type list that title twice in
        // `payment_type`.
        paymentTypes << text(pay, "payment_type_title");
        paymentRows.append(
            QVariantMap{{QStringLiteral("payment_title"), text(pay, "payment_type_title")},
                        {QStringLiteral("payment_total"),
                         FormatHelper::_formatPrice(
                             VatRates::amount(pay.value(QStringLiteral("amount_total"))), p)}});
    }
    data.insert(QStringLiteral("payment_type"), paymentTypes.join(QStringLiteral(", ")));
    data.insert(QStringLiteral("payment_row"), paymentRows);

    // The setting governs card slips only. With it off, card transactions match neither branch
    // below and are dropped, while mobile receipts are still printed.
    const bool cardSlips = Settings::isNonZero(SettingsKeys::pos_terminal_ecr_slip_print);
    QVariantList cardRows, mobileRows;
    for (const QVariant& v : record.transactions) {
        const QVariantMap t = v.toMap();
        const QString system = text(t, "payment_system");
        if (system == QLatin1String("bankart_terminal") && cardSlips) {
            cardRows.append(cardReceipt(t, p));
        } else if (system == QLatin1String("monetaAPI")) {
            mobileRows.append(mobileReceipt(t, p));
        }
    }
    data.insert(QStringLiteral("transaction_row"), cardRows);
    data.insert(QStringLiteral("transaction_moneta_row"), mobileRows);

    // Each of these keys is set even when the head lacks the column; the template then finds an
    // empty text.
    for (const char* key : {"company_title", "company_address", "company_zip", "company_city",
                            "company_vat_num", "ref_doc_title", "text_intro", "text_outro", "note",
                            "partner_title", "pos_title", "position_title"}) {
        data.insert(QLatin1String(key), text(head, key));
    }
    // Computed once so that the number and the title carry the same copy label.
    const QString number = invoiceNumber(head, copyCount);
    data.insert(QStringLiteral("invoice_number"), number);
    data.insert(QStringLiteral("print_title"),
                LangPack::tr(QStringLiteral("invoice_doc")) + QLatin1Char(' ') + number);
    const QString issued = text(head, "invoice_datetime");
    data.insert(QStringLiteral("invoice_date"), FormatHelper::_formatDateAsString(issued));
    data.insert(QStringLiteral("invoice_time"), FormatHelper::_formatTimeAsString(issued));
    data.insert(QStringLiteral("partner"), partner(head));
    const QString employee = text(head, "employee_pos_code");
    // A slash stands in for a missing employee code, so the field is not left blank.
    data.insert(QStringLiteral("employee_title"),
                employee.isEmpty() ? QStringLiteral("/") : employee);
    return data;
}
