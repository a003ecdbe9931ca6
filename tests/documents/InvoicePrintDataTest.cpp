/*
 * Checks the values handed to the invoice template, from VAT rows and number formats to fiscal
 * codes, payments and copy labels. Each test starts from a sample invoice, changes its head, lines
 * or payments, and passes it to printed(), which sends it through a save and a load before the
 * print data are built. The expected texts therefore cover what survives storage as well as the
 * formatting. They depend on the language and number settings written in SetUp, which have to be
 * in place before the first invoice is printed.
 */
#include "DocumentsFixture.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "documents/InvoicePrintData.h"

#include <gtest/gtest.h>

namespace {

// Invoices saved and loaded through the handler on a real data.db, then turned into the
// values of the "invoice" template.
class InvoicePrintDataTest : public DocumentsFixture
{
protected:
    // Fixes all settings that the expected texts rest on: two decimals for amounts, three for net
    // article prices, a comma for decimals, a dot for thousands and document numbers padded to
    // five digits. They are written after the base set-up, so nothing done there can replace them.
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        LangPack::_loadLangPack(QStringLiteral("si"));
        Settings::_writeLocalSettings("number_decimal_precision", "2");
        Settings::_writeLocalSettings("number_art_decimal_precision", "3");
        Settings::_writeLocalSettings("number_decimal_separator", ",");
        Settings::_writeLocalSettings("number_thousand_separator", ".");
        Settings::_writeLocalSettings("doc_num_length", "5");
    }

    // Saves `inv`, loads it back on a fresh handler, and builds the print data of the loaded
    // record with the loaded copy count.
    QVariantMap printed(const InvoiceData& inv, std::shared_ptr<InvoiceHandler>* out = nullptr)
    {
        auto saver = InvoiceHandler::create();
        saver->_setData("new", inv);
        // Success and failure are both named as outcomes, and the type check below tells them
        // apart.
        const auto saved =
            runOn(saver, [&] { saver->_invoiceSave(); }, {"invoiceSaved", "invoiceSaveError"});
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void. The code below has to cope with a failed save, which is why the id falls
        // back to 0.
        EXPECT_TRUE(saved && saved->type() == "invoiceSaved");
        const qint64 id = saved ? saved->params().value("invoiceID").toLongLong() : 0;
        // The saver still holds the invoice in memory; a second handler has only what was stored
        // under the id.
        auto h = InvoiceHandler::create();
        const auto ready = runOn(h, [&] { h->_setData(id); }, {"invoiceReady", "invoiceLoadError"});
        EXPECT_TRUE(ready && ready->type() == "invoiceReady");
        if (out) {
            *out = h;
        }
        // Without a loaded record the caller gets an empty map, so its own expectations fail and
        // no null pointer is read.
        return h->_getData() ? h->invoicePrintPrepareData(*h->_getData()) : QVariantMap();
    }

    // Replaces the sample's lines altogether, so VAT rows and totals come from the given lines
    // alone.
    static InvoiceData invoiceWith(const QVariantList& lines)
    {
        InvoiceData inv = sampleInvoice(0, false);
        inv.content = lines;
        return inv;
    }

    // Collects one key from a list of rows, in row order. A row without the key adds an empty
    // text, so the length always equals the number of rows.
    static QStringList column(const QVariantMap& data, const QString& rows, const QString& key)
    {
        QStringList out;
        for (const QVariant& r : data.value(rows).toList()) {
            out << r.toMap().value(key).toString();
        }
        return out;
    }
};

// Letters go by first appearance and rows by rate, so the two orders can differ: with 22 before
// 9.5, 22 gets A and 9.5 gets B, but the row of B is printed first. The row of A then sums 1.22 +
// 2.44 = 3.66. Lines at 0 % fall into one row whatever their kind, here 5 + 3 = 8,00, unlike
// FursData::vatGroups, which keeps the kinds apart. The 7 % case is there because 0.07 * 100 is
// 7.000000000000001 in doubles.
TEST_F(InvoicePrintDataTest, RatesGetLettersInOrderOfAppearanceAndRowsAscend)
{
    struct Case
    {
        const char* name;
        QVariantList lines;
        QStringList letters;   // per line
        QStringList rowChars;  // per VAT row
        QStringList rowRates;  // per VAT row
        QStringList rowTotals; // gross per VAT row
    };
    const QList<Case> cases = {
        {"22, 9.5, 22",
         {line(1, "Kava", 1, 1, 0.22, 1.22), line(2, "Knjiga", 1, 10, 0.095, 10.95),
          line(3, "Sok", 2, 1, 0.22, 2.44)},
         {"A", "B", "A"},
         {"B", "A"},
         {"9,5", "22"},
         {"10,95", "3,66"}},
        {"0 % of two kinds share one letter",
         {line(1, "Izvoz", 1, 5, 0, 5, 1), line(2, "Kava", 1, 1, 0.22, 1.22),
          line(3, "Oproščeno", 1, 3, 0, 3, 2)},
         {"A", "B", "A"},
         {"A", "B"},
         {"0", "22"},
         {"8,00", "1,22"}},
        {"7 % prints without artefacts",
         {line(1, "Zdravilo", 1, 10, 0.07, 10.7)},
         {"A"},
         {"A"},
         {"7"},
         {"10,70"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap data = printed(invoiceWith(c.lines));
        EXPECT_EQ(column(data, "art_row", "art_vat_char"), c.letters);
        EXPECT_EQ(column(data, "vat_row", "vat_char"), c.rowChars);
        EXPECT_EQ(column(data, "vat_row", "vat_row_percents"), c.rowRates);
        EXPECT_EQ(column(data, "vat_row", "vat_row_total"), c.rowTotals);
    }
}

// Rounded parts have to add up to the printed totals. For the book, 0.5 * 1234.5678 * 1.095 is
// 675.93 gross; 617,29 net leaves 58,64 tax. With the meal's 10,00 and 2,20 that makes 627,29 +
// 60,84 = 688,13, the same figure as the sum of the lines.
TEST_F(InvoicePrintDataTest, VatSplitLinesAndTotalsFollowTheSettings)
{
    const QVariantMap data = printed(invoiceWith(
        {line(1, "Kosilo", 2, 5, 0.22, 12.2), line(2, "Knjiga", 0.5, 1234.5678, 0.095, 675.93)}));
    // Index 1, although its line comes first, because the VAT rows ascend by rate.
    const QVariantMap row22 = data.value("vat_row").toList().at(1).toMap();
    EXPECT_EQ(row22.value("vat_row_novat_total"), "10,00");
    EXPECT_EQ(row22.value("vat_row_vat_total"), "2,20");
    EXPECT_EQ(row22.value("vat_row_total"), "12,20");
    const QVariantMap row95 = data.value("vat_row").toList().at(0).toMap();
    EXPECT_EQ(row95.value("vat_row_novat_total"), "617,29"); // 675.93 / 1.095
    EXPECT_EQ(row95.value("vat_row_vat_total"), "58,64");
    EXPECT_EQ(data.value("vat_novat_total"), "627,29");
    EXPECT_EQ(data.value("vat_vat_total"), "60,84");
    EXPECT_EQ(data.value("vat_total"), "688,13");
    EXPECT_EQ(data.value("art_total"), "688,13");

    const QVariantMap book = data.value("art_row").toList().at(1).toMap();
    // The net unit price uses the three article decimals, while the gross price below uses two:
    // 1234.5678 * 1.095 = 1351.8517 is printed as 1.351,85.
    EXPECT_EQ(book.value("art_price_novat"), "1.234,568");
    EXPECT_EQ(book.value("art_price"), "1.351,85");
    // Quantities and percentages are printed without trailing zeros, unlike amounts.
    EXPECT_EQ(book.value("art_quantity"), "0,5");
    EXPECT_EQ(book.value("art_vat_percents"), "9,5");
    EXPECT_EQ(book.value("art_total_price"), "675,93");
    EXPECT_EQ(book.value("art_code"), "A2");
    EXPECT_EQ(book.value("art_unit"), "kos");
}

// doc_format selects both the parts of the number and its padding: format 1 prints 15 as 00015 and
// adds the year, format 2 prints it as it is. A head without employee_pos_code shows a slash as
// the employee.
TEST_F(InvoicePrintDataTest, HeadValuesNumberPartnerAndEmployee)
{
    struct Case
    {
        const char* name;
        QVariantMap head;
        QString number;
        QString employee;
        bool partner;
    };
    const QList<Case> cases = {
        {"doc_format 2: premise, device, number", {{"doc_format", 2}}, "PP1-BLG1-15", "/", false},
        {"doc_format 1: device, padded number, year",
         {{"doc_format", 1}, {"employee_pos_code", "K7"}},
         "BLG1-00015-2026",
         "K7",
         false},
        {"a partner",
         {{"doc_format", 2}, {"partner_title", "Kupec d.o.o."}, {"partner_zip", "1000"}},
         "PP1-BLG1-15",
         "/",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceData inv = sampleInvoice(1, false);
        // Entries of the case overwrite those of the sample head; the rest of the head stays.
        for (auto it = c.head.begin(); it != c.head.end(); ++it) {
            inv.head.insert(it.key(), it.value());
        }
        const QVariantMap data = printed(inv);
        EXPECT_EQ(data.value("invoice_number"), c.number);
        EXPECT_EQ(data.value("print_title"), "Račun " + c.number);
        EXPECT_EQ(data.value("employee_title"), c.employee);
        EXPECT_EQ(data.value("invoice_date"), QStringLiteral("14.03.2026"));
        EXPECT_EQ(data.value("invoice_time"), "09:30");
        EXPECT_EQ(data.value("pos_title"), "");
        EXPECT_EQ(data.value("position_title"), "");
        const QVariantMap partner = data.value("partner").toMap();
        if (c.partner) {
            EXPECT_EQ(data.value("partner_title"), "Kupec d.o.o.");
            EXPECT_EQ(partner.value("partner_title"), "Kupec d.o.o.");
            EXPECT_EQ(partner.value("partner_zip"), "1000");
            // The case gives no service date of its own, and the partner block shows the invoice
            // date.
            EXPECT_EQ(partner.value("service_date"), data.value("invoice_date"));
        } else {
            // Without a partner the block is an empty map, and the title outside it is an empty
            // text.
            EXPECT_TRUE(partner.isEmpty());
            EXPECT_EQ(data.value("partner_title"), "");
        }
    }
}

TEST_F(InvoicePrintDataTest, FiscalDataOnlyForRegisteredInvoices)
{
    InvoiceData unconfirmed = sampleInvoice(1, false);
    // Codes may be stored with dashes. They are removed before the split, so each half has 16 of
    // the 32 digits.
    unconfirmed.head.insert("furs_zoi", "a7e5f55e-1dbb48b7-99268e1a6d8618a3");
    unconfirmed.head.insert("furs_qr_value", "123456789");
    const QVariantMap fiscal = printed(unconfirmed).value("fiscal_data").toMap();
    EXPECT_EQ(fiscal.value("zoi"), "a7e5f55e1dbb48b799268e1a6d8618a3");
    EXPECT_EQ(fiscal.value("zoi1"), "a7e5f55e1dbb48b7");
    EXPECT_EQ(fiscal.value("zoi2"), "99268e1a6d8618a3");
    // A registered invoice without furs_eor prints a slash and 32 blanks, 33 characters in all.
    // The first half takes 16 of them and the second takes the rest, which is why it has 17
    // blanks.
    EXPECT_EQ(fiscal.value("eor"), "/" + QString(32, ' '));
    EXPECT_EQ(fiscal.value("eor1"), "/" + QString(15, ' '));
    EXPECT_EQ(fiscal.value("eor2"), QString(17, ' '));
    EXPECT_EQ(fiscal.value("barcode_value"), "123456789");

    InvoiceData confirmed = unconfirmed;
    // A UUID of 36 characters loses its four dashes, so here the halves are 16 and 16.
    confirmed.head.insert("furs_eor", "0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    const QVariantMap withEor = printed(confirmed).value("fiscal_data").toMap();
    EXPECT_EQ(withEor.value("eor"), "0a1b2c3d4e5f6789abcdef0123456789");
    EXPECT_EQ(withEor.value("eor1"), "0a1b2c3d4e5f6789");
    EXPECT_EQ(withEor.value("eor2"), "abcdef0123456789");

    // Not registered: format 1 has no fiscal block; format 2 carries the fixed stand-ins,
    // whatever codes the head holds. The format may arrive as text.
    for (const QVariant& format : {QVariant(1), QVariant(2), QVariant("2")}) {
        InvoiceData plain = sampleInvoice(1, false);
        // The sample counts as registered until furs is set to 0; the invoices above relied on
        // that.
        plain.head.insert("furs", 0);
        plain.head.insert("doc_format", format);
        const QVariantMap data = printed(plain);
        const std::string name = "doc_format " + format.toString().toStdString();
        // toInt reads the text "2" as 2, so the number and the text have to meet the same
        // expectations.
        if (format.toInt() != 2) {
            EXPECT_FALSE(data.contains("fiscal_data")) << name;
            continue;
        }
        ASSERT_TRUE(data.contains("fiscal_data")) << name;
        const QVariantMap fixed = data.value("fiscal_data").toMap();
        EXPECT_EQ(fixed.value("zoi"), QString(32, '0')) << name;
        // Plain blanks without the slash that marks a missing code on a registered invoice.
        EXPECT_EQ(fixed.value("eor"), QString(32, ' ')) << name;
        // 39 + 8 + 12 = 59 characters: the layout of a QR value without the closing check digit.
        EXPECT_EQ(fixed.value("barcode_value"), QString(39, '0') + "12345678" + QString(12, '0'))
            << name;
        EXPECT_EQ(fixed.value("barcode_value").toString().size(), 59) << name;
        EXPECT_EQ(fixed.value("zoi1"), QString(16, '0')) << name;
        EXPECT_EQ(fixed.value("zoi2"), QString(16, '0')) << name;
        EXPECT_EQ(fixed.value("eor1"), QString(16, ' ')) << name;
        EXPECT_EQ(fixed.value("eor2"), QString(16, ' ')) << name;
    }
}

// A payment finds its transaction through the reference, such as CARD1, and the transaction's id
// then leads to the detail row in the bankart or moneta table. The setting
// pos_terminal_ecr_slip_print governs the card slips only, and an empty value counts as off like
// "0".
TEST_F(InvoicePrintDataTest, PaymentsAndTheirStoredTransactions)
{
    ASSERT_TRUE(sql("INSERT INTO payment_transactions (id, type, reference_id, status) VALUES "
                    "(1, 'bankart_terminal', 'CARD1', 1), (2, 'monetaAPI', 'MOB1', 1), "
                    "(3, 'bankart_terminal', 'CARD2', 1)"));
    ASSERT_TRUE(sql("INSERT INTO payment_transactions_bankart (payment_trans_id, reference_id, "
                    "company_name, card_data_source, aid_number, card_number, tid_number, "
                    "mid_number, trans_number, display_msg, auth_code, trans_amount) VALUES "
                    "(1, 'CARD1', 'VISA', 'C', 'A0000000031010', '4111111111111234', 'T1', "
                    "'M1', '000042', 'ODOBRENO', 'AB12', '3.66'), "
                    "(3, 'CARD2', 'MAESTRO', 'C', 'A2', '12', 'T1', 'M1', '000043', 'OK', 'X', "
                    "'1.00')"));
    // Has a reference_id of its own, different from MOB1, and this is the one the slip shows.
    ASSERT_TRUE(sql("INSERT INTO payment_transactions_moneta (payment_trans_id, reference_id, "
                    "amount, vcn, mp_code, card_type, last_access, issuer_name, acquirer_name, "
                    "tid) VALUES (2, 'ABCDEFGHIJKL', '2.50', 'VCN0123456789ABCDEFG', "
                    "'12345678901234567890', 'osebna', '2026-03-14 09:29:41', 'Banka', "
                    "'Acquirer', 77)"));
    InvoiceData inv = sampleInvoice(2, false);
    // Types 2 and 3 are both printed as Kartica and type 1 as Gotovina. The last payment has no
    // reference and so adds no slip.
    inv.payments = {payment(1, 2, 3.66, "CARD1"), payment(2, 3, 2.50, "MOB1"),
                    payment(3, 2, 1.00, "CARD2"), payment(4, 1, 0.5)};

    for (const char* slip : {"0", ""}) {
        SCOPED_TRACE(slip);
        Settings::_writeLocalSettings("pos_terminal_ecr_slip_print", slip);
        const QVariantMap data = printed(inv);
        EXPECT_TRUE(data.value("transaction_row").toList().isEmpty());
        EXPECT_EQ(data.value("transaction_moneta_row").toList().size(), 1);
    }

    Settings::_writeLocalSettings("pos_terminal_ecr_slip_print", "1");
    const QVariantMap data = printed(inv);
    EXPECT_EQ(data.value("payment_type"), "Kartica, Kartica, Kartica, Gotovina");
    EXPECT_EQ(column(data, "payment_row", "payment_total"),
              QStringList({"3,66", "2,50", "1,00", "0,50"}));
    const QVariantList cards = data.value("transaction_row").toList();
    // Three payments carry a reference, but MOB1 belongs to the mobile rows, which leaves two card
    // slips.
    ASSERT_EQ(cards.size(), 2);
    const QVariantMap card = cards.at(0).toMap();
    EXPECT_EQ(card.value("card_name"), "VISA");
    EXPECT_EQ(card.value("card_type"), "C");
    EXPECT_EQ(card.value("aid"), "A0000000031010");
    // Only the last four digits are shown. The 15 X are a fixed prefix and do not follow the
    // length of the number.
    EXPECT_EQ(card.value("card_number"), "XXXXXXXXXXXXXXX1234");
    EXPECT_EQ(card.value("seq"), "000042");
    EXPECT_EQ(card.value("ref"), "CARD1");
    EXPECT_EQ(card.value("status"), "ODOBRENO");
    EXPECT_EQ(card.value("auth"), "AB12");
    EXPECT_EQ(card.value("amount"), "3,66");
    // A short card number follows the 15 X whole.
    EXPECT_EQ(cards.at(1).toMap().value("card_number"), "XXXXXXXXXXXXXXX12");

    const QVariantMap mobile = data.value("transaction_moneta_row").toList().at(0).toMap();
    EXPECT_EQ(mobile.value("issuer_name"), "Banka");
    // The seconds of 09:29:41 are dropped.
    EXPECT_EQ(mobile.value("last_access"), QStringLiteral("14.03.2026") + ", 09:29");
    // Sixteen characters in groups of four: ten X, the digits 1234 and two X. The 20 digits of the
    // stored code are not printed in full.
    EXPECT_EQ(mobile.value("mp_code"), "XXXX XXXX XX12 34XX");
    // CDEF are characters 16 to 19 of the 20 stored ones, with a single X on either side.
    EXPECT_EQ(mobile.value("vcn"), "XCDEFX");
    EXPECT_EQ(mobile.value("card_type"), "1 - osebna");
    EXPECT_EQ(mobile.value("tid"), "77");
    EXPECT_EQ(mobile.value("acquirer_name"), "Acquirer");
    // Grouped by four for reading, with nothing masked.
    EXPECT_EQ(mobile.value("reference_id"), "ABCD EFGH IJKL");
    EXPECT_EQ(mobile.value("amount"), "2,50");
}

// A newly saved invoice prints its bare number. Each stored print_copy event raises copyCount by
// one, and the label shows the copy about to be printed: two events stored, so the next one is
// Kopija 3.
TEST_F(InvoicePrintDataTest, CopyLabelCarriesTheNextCopyNumber)
{
    std::shared_ptr<InvoiceHandler> h;
    const QVariantMap first = printed(sampleInvoice(1, false), &h);
    EXPECT_EQ(first.value("invoice_number"), "PP1-BLG1-15");
    const qint64 id = h->_getID();
    for (int i = 0; i < 2; ++i) {
        // Each event has to be stored before the next is sent, so the loop waits for the outcome
        // and stops the test on an error.
        const auto done = runOn(h, [&] { h->_eventSave("print_copy", "kopija"); },
                                {"eventSaved", "eventSaveError"});
        ASSERT_TRUE(done && done->type() == "eventSaved");
    }
    // A fresh handler shows that the count comes from the stored events and not from the state of
    // h.
    auto loaded = InvoiceHandler::create();
    ASSERT_TRUE(runOn(loaded, [&] { loaded->_setData(id); }, {"invoiceReady"}));
    EXPECT_EQ(loaded->copyCount(), 2);
    // build prints the number it is given, so the caller adds the one for the copy in hand.
    const QVariantMap copy = InvoicePrintData::build(*loaded->_getData(), loaded->copyCount() + 1);
    EXPECT_EQ(copy.value("invoice_number"), "PP1-BLG1-15 Kopija 3");
    EXPECT_EQ(copy.value("print_title"), "Račun PP1-BLG1-15 Kopija 3");
}

} // namespace
