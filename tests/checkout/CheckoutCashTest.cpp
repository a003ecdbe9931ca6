#include "CheckoutFixture.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceHandler.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "ui/TextField.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class CheckoutCashTest : public CheckoutFixture
{
};

TEST_F(CheckoutCashTest, CashWithChangeIsSavedConfirmedPrintedAndSynchronised)
{
    syncFirst();
    useSink();
    ASSERT_NE(Settings::number(SettingsKeys::bp_id), 0) << "the demo device is fiscal";
    // 2 x 1.80 + 1 x 3.50 = 7.10, the total expected on the payment slide and in the stored
    // payment.
    m_receipt.lines = {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22),
                       ReceiptStandIn::line(2, "Torta", 1, 3.50, 0.095)};
    // Read before the sale because issuing moves the counter on. It may still be 0 on a fresh
    // register, which the check of the number below allows for.
    const qint64 before = Settings::integer(SettingsKeys::doc_last_number);

    m_dialog->_show();
    ASSERT_TRUE(waitSlide("payment_type"));
    ASSERT_TRUE(
        testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
    EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentTotalPrice, 7.10);
    EXPECT_EQ(m_dialog->slide("payment_type")->button("cancel")->label(), "Cancel");
    png("payment_type");

    m_driver->click(m_dialog->slide("payment_type")->childByName("amount_mc"));
    // The keypad fades in, so the keys are clicked only once it is open and fully opaque.
    ASSERT_TRUE(testloop::runUntil([&] { return m_keypad->isOpen() && m_keypad->opacity() >= 1; }));
    // Digits fill the amount from the cents up: 1, 0, 0, 0 reads as 10.00, not 1000.
    typeAmount({"1", "0", "0", "0"});
    EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentAmount, 10);
    // 10.00 - 7.10 = 2.90 to give back; the plus sign marks change due, and the decimal sign is a
    // comma although the language is English.
    EXPECT_EQ(m_dialog->diffField()->text(), "+2,90");
    png("payment_type_change");
    m_driver->key(Qt::Key_Return);
    ASSERT_TRUE(testloop::runUntil([&] { return !m_keypad->isVisible(); }));

    tap("payment_type", "ok");
    // With this setting at 1 the chain stops at the copy question before it closes. It is asserted
    // first so that a changed default shows here and not as a time-out on the slide.
    ASSERT_EQ(Settings::text("print_duplicate"), "1");
    ASSERT_TRUE(waitSlide("invoice_duplicate", 30000)) << m_dialog->_screenCurr.toStdString();
    // The invoice is issued by now, but the receipt must not be reset while the copy question is
    // open; the one reset comes with the close.
    EXPECT_EQ(m_resets, 0);
    png("invoice_duplicate");
    tap("invoice_duplicate", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000))
        << m_dialog->_screenCurr.toStdString() << " / "
        << (m_dialog->progressButton() ? m_dialog->progressButton()->label().toStdString() : "")
        << " / " << png("stuck").toStdString();
    EXPECT_EQ(m_resets, 1);

    const QVariantList inv = rows("SELECT * FROM invoices");
    ASSERT_EQ(inv.size(), 1);
    const QVariantMap head = inv.first().toMap();
    // Despite its name the setting holds the next number to give out: 5 before the sale means
    // invoice 5 and a setting of 6 after it. From 0 the first invoice is still number 1.
    EXPECT_EQ(head.value("doc_number").toLongLong(), std::max<qint64>(before, 1));
    EXPECT_EQ(head.value("furs").toInt(), 1);
    EXPECT_EQ(head.value("furs_confirmed").toInt(), 1);
    EXPECT_FALSE(head.value("furs_eor").toString().isEmpty());
    EXPECT_EQ(head.value("employee_title").toString(), "Ana Novak");
    EXPECT_EQ(Settings::integer(SettingsKeys::doc_last_number),
              head.value("doc_number").toLongLong() + 1);
    EXPECT_FALSE(InvoiceHandler::isConfirmationHeld(head.value("id").toLongLong()));

    const QVariantList pays = rows("SELECT * FROM invoices_payments");
    ASSERT_EQ(pays.size(), 1);
    // Received 10, returned 2.90, and the total is what stays paid: 10 - 2.90 = 7.10.
    EXPECT_DOUBLE_EQ(pays[0].toMap().value("amount_receive").toDouble(), 10);
    EXPECT_DOUBLE_EQ(pays[0].toMap().value("amount_return").toDouble(), 2.90);
    EXPECT_DOUBLE_EQ(pays[0].toMap().value("amount_total").toDouble(), 7.10);
    EXPECT_EQ(rows("SELECT * FROM invoices_content").size(), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices_void_references").toInt(), 0);

    ASSERT_TRUE(m_sink->waitJob(2)) << "the invoice and its copy";
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices_events WHERE event_type = 'print_copy'").toInt(),
              1);
    const QString printed = m_sink->text(1);
    EXPECT_TRUE(printed.contains(head.value("furs_zoi").toString())) << printed.toStdString();
    // The identifier is printed without its dashes.
    EXPECT_TRUE(printed.contains(head.value("furs_eor").toString().remove('-')))
        << printed.toStdString();
    // The sink's text shows the QR code as a tag with its data, so the code can be compared with
    // the stored value as plain text.
    EXPECT_TRUE(printed.contains("{qr data \"" + head.value("furs_qr_value").toString() + "\"}"))
        << printed.toStdString();

    // The background synchronisation takes the invoice to the back office.
    ASSERT_TRUE(testloop::runUntil(
        [&] { return value("SELECT synced FROM invoices").toInt() == 1; }, 30000));
    // Counted after the background synchronisation has marked the invoice as synced, so a second
    // submission made on that way would show up here as well.
    const QVariantList confirmed = m_sim->rows("SELECT * FROM requests WHERE action = "
                                               "'invoice_furs_confirm'");
    EXPECT_EQ(confirmed.size(), 1);
}

// Change taken from a banknote leaves the paid part as 20 - 7.31, which in binary is not 12.69:
// what is stored and pushed must be the amount the customer paid, to its decimals.
TEST_F(CheckoutCashTest, PaymentAmountsAreStoredAndPushedToTheirDecimals)
{
    syncFirst();
    useSink();
    // 1.62 + 7.02 + 2.88 + 1.17 = 12.69, chosen so that 20 less the change does not come out exact
    // in binary.
    m_receipt.lines = {ReceiptStandIn::line(1, "Kava", 1, 1.62, 0.22),
                       ReceiptStandIn::line(2, "Torta", 1, 7.02, 0.095),
                       ReceiptStandIn::line(3, "Sok", 1, 2.88, 0.22),
                       ReceiptStandIn::line(4, "Voda", 1, 1.17, 0.095)};

    m_dialog->_show();
    ASSERT_TRUE(waitSlide("payment_type"));
    ASSERT_TRUE(
        testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
    // The click below goes straight to the driver, without the wait for a fully opaque dialog that
    // tap() makes.
    ASSERT_TRUE(testloop::runUntil([&] { return m_dialog->opacity() >= 1; }));
    m_driver->click(m_dialog->slide("payment_type")->childByName("amount_mc"));
    ASSERT_TRUE(testloop::runUntil([&] { return m_keypad->isOpen() && m_keypad->opacity() >= 1; }));
    typeAmount({"2", "0", "0", "0"});
    EXPECT_EQ(m_dialog->diffField()->text(), "+7,31");
    m_driver->key(Qt::Key_Return);
    ASSERT_TRUE(testloop::runUntil([&] { return !m_keypad->isVisible(); }));
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("invoice_duplicate", 30000)) << m_dialog->_screenCurr.toStdString();
    tap("invoice_duplicate", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();

    // One table for both checks, so the database row and the pushed JSON are held to the same
    // three values.
    const struct
    {
        const char* column;
        double amount;
    } expected[] = {{"amount_receive", 20}, {"amount_return", 7.31}, {"amount_total", 12.69}};

    const QVariantList pays = rows("SELECT * FROM invoices_payments");
    ASSERT_EQ(pays.size(), 1);
    for (const auto& e : expected) {
        // EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ accepts a difference of a few units in the last
        // place and would let the unrounded 20 - 7.31 pass as 12.69.
        EXPECT_EQ(pays[0].toMap().value(e.column).toDouble(), e.amount) << e.column;
    }

    ASSERT_TRUE(testloop::runUntil(
        [&] { return value("SELECT synced FROM invoices").toInt() == 1; }, 30000));
    const QVariantList recs =
        m_sim->rows("SELECT row_json FROM records WHERE record_set = 'invoices'");
    ASSERT_EQ(recs.size(), 1);
    const QString text = recs[0].toMap().value("row_json").toString();
    const QJsonObject pushed = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonArray payments = pushed.value("payments").toArray();
    // Text that is not valid JSON parses to an empty object and so to no payments; it fails here,
    // with the text in the message, before payments[0] is read.
    ASSERT_EQ(payments.size(), 1) << text.toStdString();
    for (const auto& e : expected) {
        const QJsonValue v = payments[0].toObject().value(QLatin1String(e.column));
        EXPECT_TRUE(v.isDouble()) << e.column << " is sent as a number";
        EXPECT_EQ(v.toDouble(), e.amount) << e.column << " in " << text.toStdString();
    }
}
