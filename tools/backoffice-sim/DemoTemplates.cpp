/*
 * Assembles the print templates for an invoice, an order and a delivery note from shared parts.
 * Each public method hands its body and its own extra partner lines to build(), which puts the
 * common head in front and the partner block where the body says PARTNER. The result is markup
 * whose {% %} placeholders are still unfilled; only the two upper-case markers are resolved here.
 * The parts are UTF-8 raw strings, from which build() makes a new QString on each call.
 */
#include "DemoTemplates.h"

namespace {

// Heads all three documents. Widths are in columns, and the cells of a full line add up to 42, as
// 11 + 31 do for the tax number; keep that sum when changing a cell. Throughout the templates,
// cells marked empty="false" are 42 wide and have no new_line after them, so follow that for
// further optional lines. The literal ends in a line break, which starts the body on its own line.
const char* const kHead =
    R"(<text cols="42" align="center" style="bold" size="big" fontsize="16">{%company_title%}</text><new_line></new_line>
<text cols="42" align="center" empty="false">{%company_address%}</text>
<text cols="42" align="center" empty="false">{%company_zip%} {%company_city%}</text>
<text cols="11" align="left" style="normal" size="normal">ID za DDV:</text><text cols="31" align="right" empty="true">{%company_vat_num%}</text><new_line></new_line>
<text cols="42" space_value="="></text><new_line></new_line>
)";

// PARTNER_EXTRA stands after the new_line that closes the tax number row, so the extra cells begin
// on a fresh line, and before the closing partner tag, so they belong to the block. The tag and
// the placeholders must stay in lower case, because build() looks for PARTNER with a
// case-sensitive replace.
const char* const kPartner =
    R"(<partner><text cols="42" style="bold">Kupec:</text><new_line></new_line><text cols="42" empty="false">{%partner_title%}</text><text cols="42" empty="false">{%partner_title2%}</text><text cols="42" empty="false">{%partner_address%}</text><text cols="42" empty="false">{%partner_zip%} {%partner_city%}</text><text cols="11">ID za DDV:</text><text cols="31" align="right">{%partner_vat_num%}</text><new_line></new_line>PARTNER_EXTRA</partner>
)";

// An article row takes 11 + 9 + 7 + 3 + 12 columns. The tax table has 6 + 6 + 10 + 10 + 10, and
// its total row joins the first two into 12, so the sums stand below their columns. Where a
// placeholder is followed by one more percent sign, as with art_discount_percents, that sign lies
// outside the braces and is plain text. eor1 and eor2 appear twice, once joined without a gap and
// once with a space between them.
const char* const kInvoiceBody =
    R"(<text cols="42" align="center" style="bold" fontsize="14">RAČUN {%invoice_number%}</text><new_line></new_line>
<text cols="21">Datum: {%invoice_date%}</text><text cols="21" align="right">Ura: {%invoice_time%}</text><new_line></new_line>
<text cols="21">Blagajna: {%pos_title%}</text><text cols="21" align="right">Blagajnik: {%employee_title%}</text><new_line></new_line>
<text cols="42" empty="false">{%position_title%}</text>
<text cols="42" empty="false" style="bold">{%ref_doc_title%}</text>
<text cols="42" empty="false" size="small">{%text_intro%}</text>
PARTNER
<text cols="21" space_value="- "></text><new_line></new_line>
<text cols="20" style="bold">Artikel</text><text cols="8" align="right" style="bold">Cena</text><text cols="14" align="right" style="bold">Znesek</text><new_line></new_line>
<art_row><text cols="42" empty="false">{%art_code%} {%art_title%}</text><text cols="42" empty="false" size="small">{%art_note%}</text><text cols="42" empty="false" size="small">{%art_lot_number%}</text><text cols="11">{%art_quantity%} {%art_unit%}</text><text cols="9" align="right">{%art_price%}</text><text cols="7" align="right">{%art_discount_percents%}%</text><text cols="3" align="center">{%art_vat_char%}</text><text cols="12" align="right">{%art_total_price%}</text><new_line></new_line><text cols="42" size="small" fontsize="8">  brez DDV {%art_price_novat%}, DDV {%art_vat_percents%} %</text><new_line></new_line></art_row>
<text cols="42" space_value="-"></text><new_line></new_line>
<text cols="22" style="bold" size="big">ZA PLAČILO EUR</text><text cols="20" align="right" style="bold" size="big">{%art_total%}</text><new_line></new_line>
<text cols="42" empty="false">Način plačila: {%payment_type%}</text>
<payment_row><text cols="30">{%payment_title%}</text><text cols="12" align="right">{%payment_total%}</text><new_line></new_line></payment_row>
<text cols="42" space_value="-"></text><new_line></new_line>
<text cols="6" style="bold">DDV</text><text cols="6" align="right">%</text><text cols="10" align="right">Osnova</text><text cols="10" align="right">DDV</text><text cols="10" align="right">Skupaj</text><new_line></new_line>
<vat_row><text cols="6">{%vat_char%}</text><text cols="6" align="right">{%vat_row_percents%}</text><text cols="10" align="right">{%vat_row_novat_total%}</text><text cols="10" align="right">{%vat_row_vat_total%}</text><text cols="10" align="right">{%vat_row_total%}</text><new_line></new_line></vat_row>
<text cols="12" style="bold">Skupaj</text><text cols="10" align="right">{%vat_novat_total%}</text><text cols="10" align="right">{%vat_vat_total%}</text><text cols="10" align="right">{%vat_total%}</text><new_line></new_line>
<transaction_row><text cols="42" space_value="."></text><new_line></new_line><text cols="42" align="center" style="bold">{%card_name%}</text><new_line></new_line><text cols="14">{%card_type%}</text><text cols="28" align="right">{%card_number%}</text><new_line></new_line><text cols="6">AID:</text><text cols="36" align="right">{%aid%}</text><new_line></new_line><text cols="6">TID:</text><text cols="15">{%tid%}</text><text cols="6">MID:</text><text cols="15" align="right">{%mid%}</text><new_line></new_line><text cols="6">SEQ:</text><text cols="15">{%seq%}</text><text cols="6">REF:</text><text cols="15" align="right">{%ref%}</text><new_line></new_line><text cols="21">AVT. KODA: {%auth%}</text><text cols="21" align="right">{%amount%}</text><new_line></new_line><text cols="42" align="center" empty="false">{%status%}</text></transaction_row>
<transaction_moneta_row><text cols="42" space_value="."></text><new_line></new_line><text cols="42" align="center" style="bold">{%issuer_name%}</text><new_line></new_line><text cols="42" empty="false">{%acquirer_name%}</text><text cols="42" empty="false">{%last_access%}</text><text cols="14">Koda:</text><text cols="28" align="right">{%mp_code%}</text><new_line></new_line><text cols="14">VCN:</text><text cols="28" align="right">{%vcn%}</text><new_line></new_line><text cols="14">Vrsta:</text><text cols="28" align="right">{%card_type%}</text><new_line></new_line><text cols="14">TID:</text><text cols="28" align="right">{%tid%}</text><new_line></new_line><text cols="42" empty="false">{%reference_id%}</text><text cols="21">Znesek:</text><text cols="21" align="right">{%amount%}</text><new_line></new_line></transaction_moneta_row>
<text cols="42" empty="false">{%note%}</text>
<text cols="42" empty="false" size="small">{%text_outro%}</text>
<bon_data><text cols="42" align="center">Bon {%bon_number%}</text><new_line></new_line></bon_data>
<fiscal_data><text cols="42" space_value="-"></text><new_line></new_line><text cols="5">ZOI:</text><text cols="37" align="right">{%zoi%}</text><new_line></new_line><text cols="5">EOR:</text><text cols="37" align="right">{%eor1%}{%eor2%}</text><new_line></new_line><text cols="42" size="small" empty="false">{%zoi1%} {%zoi2%}</text><text cols="42" size="small" empty="false">{%eor1%} {%eor2%}</text><barcode type="1" size="4" align="center">{%barcode_value%}</barcode><new_line></new_line><text cols="42" align="center" size="small" empty="false">{%barcode_value%}</text><text cols="42" align="center" size="small" empty="false">EOR {%eor%}</text></fiscal_data>
<footer bottomy="60" offsety="20"><text cols="42" align="center" fontsize="9" fontcolor="#606060">Hvala za obisk! Izdal: {%employee_title%}</text><new_line></new_line></footer>
)";

// The first line of an article holds quantity, unit and title in 6 + 4 + 32 columns, the last one
// the price details in 14 + 8 + 8 + 12. There is no tax table here, so the only sums are
// units_total and art_total. The barcode, type 3, carries order_number itself, whereas the invoice
// has a type 1 code with a separate barcode_value.
const char* const kOrderBody =
    R"(<text cols="42" align="center" style="bold" size="big">NAROČILO {%order_number%}</text><new_line></new_line>
<text cols="21">Datum: {%order_date%}</text><text cols="21" align="right">Ura: {%order_time%}</text><new_line></new_line>
<text cols="21">Blagajna: {%pos_title%}</text><text cols="21" align="right">{%employee_title%}</text><new_line></new_line>
<text cols="42" align="center" style="bold" size="big" empty="false">{%position_title%}</text>
PARTNER
<text cols="42" space_value="-"></text><new_line></new_line>
<art_row><text cols="6" style="bold">{%art_quantity%}</text><text cols="4">{%art_unit%}</text><text cols="32" style="bold">{%art_title%}</text><new_line></new_line><text cols="42" empty="false" size="small">{%art_note%}</text><text cols="42" empty="false" size="small">{%art_lot_number%}</text><text cols="14" size="small">{%art_price%}</text><text cols="8" size="small" align="right">{%art_discount_percents%}%</text><text cols="8" size="small" align="right">{%art_vat_percents%}{%art_vat_char%}</text><text cols="12" size="small" align="right">{%art_total_price%}</text><new_line></new_line></art_row>
<text cols="42" space_value="-"></text><new_line></new_line>
<text cols="21" style="bold">{%units_total%}</text><text cols="21" align="right" style="bold">{%art_total%}</text><new_line></new_line>
<barcode type="3" size="3" align="right">{%order_number%}</barcode><new_line></new_line>
<footer><text cols="42" align="center" size="small">{%company_title%}</text><new_line></new_line></footer>
)";

// Takes the order_ placeholders of kOrderBody but the article columns and tax table widths of
// kInvoiceBody, so a change to that layout has to be made in both bodies. The lines for the two
// signatures are cells of 18 columns with an empty one of 6 between them, again 42 together.
const char* const kDeliveryBody =
    R"(<text cols="42" align="center" style="bold" size="big">DOBAVNICA {%order_number%}</text><new_line></new_line>
<text cols="21">Datum: {%order_date%}</text><text cols="21" align="right">Ura: {%order_time%}</text><new_line></new_line>
<text cols="21">Blagajna: {%pos_title%}</text><text cols="21" align="right">Izdal: {%employee_title%}</text><new_line></new_line>
<text cols="42" empty="false">{%position_title%}</text>
PARTNER
<text cols="42" space_value="-"></text><new_line></new_line>
<art_row><text cols="42" empty="false">{%art_title%}</text><text cols="42" empty="false" size="small">{%art_note%}</text><text cols="42" empty="false" size="small">{%art_lot_number%}</text><text cols="11">{%art_quantity%} {%art_unit%}</text><text cols="9" align="right">{%art_price%}</text><text cols="7" align="right">{%art_discount_percents%}%</text><text cols="3" align="center">{%art_vat_char%}</text><text cols="12" align="right">{%art_total_price%}</text><new_line></new_line><text cols="42" size="small">  DDV {%art_vat_percents%} %</text><new_line></new_line></art_row>
<text cols="42" space_value="-"></text><new_line></new_line>
<text cols="22" style="bold">SKUPAJ EUR</text><text cols="20" align="right" style="bold">{%art_total%}</text><new_line></new_line>
<vat_row><text cols="6">{%vat_char%}</text><text cols="6" align="right">{%vat_row_percents%}</text><text cols="10" align="right">{%vat_row_novat_total%}</text><text cols="10" align="right">{%vat_row_vat_total%}</text><text cols="10" align="right">{%vat_row_total%}</text><new_line></new_line></vat_row>
<text cols="12">Skupaj</text><text cols="10" align="right">{%vat_novat_total%}</text><text cols="10" align="right">{%vat_vat_total%}</text><text cols="10" align="right">{%vat_total%}</text><new_line></new_line>
<barcode type="2" size="4" align="center">{%order_number%}</barcode><new_line></new_line>
<new_line></new_line><text cols="21">Izdal:</text><text cols="21" align="right">Prevzel:</text><new_line></new_line><new_line></new_line><text cols="18" space_value="_"></text><text cols="6"></text><text cols="18" space_value="_"></text><new_line></new_line>
<footer bottomy="40" offsety="10"><text cols="42" align="center" size="small">Blago prevzeto brez pripomb.</text><new_line></new_line></footer>
)";

// body should hold PARTNER once, on a line of its own. Each occurrence is replaced, even inside a
// longer upper-case word, and a body without it yields a document with no partner block and no
// error.
QString build(const char* body, const char* partnerExtra)
{
    QString partner = QString::fromUtf8(kPartner);
    // Done before the block goes into the body, since nothing later removes this marker. PARTNER
    // is also the beginning of PARTNER_EXTRA, so a further replace over text that still held it
    // would hit the marker as well. An empty partnerExtra just deletes it.
    partner.replace(QStringLiteral("PARTNER_EXTRA"), QString::fromUtf8(partnerExtra));
    // Cuts exactly one character, so kPartner must go on ending in one line break; without that,
    // the last bracket of its closing tag would be lost.
    partner.chop(1); // its line break; the body keeps its own
    QString text = QString::fromUtf8(kHead) + QString::fromUtf8(body);
    text.replace(QStringLiteral("PARTNER"), partner);
    return text;
}

} // namespace

// Adds phone, e-mail, partner code and the date of service. The date thereby sits inside the
// partner block and not in the invoice body, so whatever is done with the block applies to it too.
QString DemoTemplates::invoice()
{
    return build(
        kInvoiceBody,
        R"(<text cols="42" empty="false" size="small">{%partner_tel%}</text><text cols="42" empty="false" size="small">{%partner_email%}</text><text cols="42" empty="false" size="small">{%partner_code%}</text><text cols="42" empty="false">Datum opr. storitve: {%service_date%}</text>)");
}

// The empty text removes the marker, so the partner block ends after the tax number.
QString DemoTemplates::order()
{
    return build(kOrderBody, "");
}

// Adds only the partner code; phone, e-mail and service date are on the invoice alone.
QString DemoTemplates::deliveryOrder()
{
    return build(kDeliveryBody,
                 R"(<text cols="42" empty="false" size="small">{%partner_code%}</text>)");
}
