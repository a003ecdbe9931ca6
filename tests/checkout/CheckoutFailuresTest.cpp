/*
 * Puts a fault or a missing partner in the way of the checkout and checks which slide the user
 * gets, what is stored and how the sale goes on. A save is refused by a trigger in the register's
 * own database, a fiscal confirmation by a fault set in the simulator. Each test sets its
 * condition before it opens the payment slide, because the chain runs on by itself once ok is
 * tapped. The counter of document numbers and the count of receipt resets tell a finished sale
 * from one that was held or given up.
 */
#include "CheckoutFixture.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/DeliveryOrderIssue.h"
#include "checkout/InvoiceIssue.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/DeliveryOrderHandler.h"
#include "documents/InvoiceHandler.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ScrollListItem.h"
#include "ui/TextField.h"

class CheckoutFailuresTest : public CheckoutFixture
{
protected:
    // The copy question is switched off after the settings sync, so the local value is the last
    // one written. The chain then closes without the invoice_duplicate slide.
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        syncFirst();
        useSink();
        Settings::_writeLocalSettings("print_duplicate", "0");
        m_receipt.lines = {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22)};
    }
    // Shows the dialog and returns once the payment types are loaded, so that a test can pick a
    // type or confirm at once.
    void openPayment()
    {
        m_dialog->_show();
        ASSERT_TRUE(waitSlide("payment_type"));
        ASSERT_TRUE(
            testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
        // selectType() clicks a row directly, without the wait that tap() makes, so the fade-in is
        // waited for here, up to 3 seconds.
        testloop::runUntil([this] { return m_dialog->opacity() >= 1; }, 3000);
    }
    // Finds the row by the title in its item data, as synchronised from the back office, and
    // clicks the first match. A title that is not in the list fails the test.
    void selectType(const QString& title)
    {
        for (ScrollListItem* i : m_dialog->paymentTypeList()->_items()) {
            if (i->_itemData().value("title").toString() == title) {
                m_driver->click(i);
                return;
            }
        }
        FAIL() << "no type " << title.toStdString();
    }
};

TEST_F(CheckoutFailuresTest, ARefusedSaveShowsTheErrorSlideAndRetryIssuesWithTheSameNumber)
{
    // The trigger aborts every insert into invoices until it is dropped, so both the first attempt
    // and the one after going back are refused.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON invoices BEGIN SELECT RAISE(ABORT, 'no'); END");
    const QString before = Settings::text(SettingsKeys::doc_last_number);
    openPayment();
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("db_error"));
    png("db_error");
    EXPECT_EQ(m_dialog->slide("db_error")->title()->text(), "Storage error");
    // The save is all or nothing: a refused head must leave no payment behind, and the counter
    // must stay where it was.
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices_payments").toInt(), 0);
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), before);
    // The number was already given to the document when the save failed. The handler still holds
    // it, and the retry must use this same number.
    const qint64 number =
        m_dialog->invoiceIssue()->handler()->_getData()->head.value("doc_number").toLongLong();

    // Back: the payment slide as it was, the payment recorded once.
    tap("db_error", "cancel");
    ASSERT_TRUE(waitSlide("payment_type"));
    // Going back keeps the payment already recorded; a second one here would mean the amount is
    // counted twice.
    EXPECT_EQ(m_dialog->amounts._payments.size(), 1);
    // With a payment recorded the keypad opens over the amount; it is closed first.
    ASSERT_TRUE(testloop::runUntil([&] { return m_keypad->isOpen(); }));
    m_driver->key(Qt::Key_Return);
    ASSERT_TRUE(testloop::runUntil([&] { return !m_keypad->isVisible(); }));
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("db_error"));

    exec("DROP TRIGGER refuse");
    // On this slide ok repeats the save and cancel goes back. With the trigger gone the repeat
    // goes through.
    tap("db_error", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();
    EXPECT_EQ(value("SELECT doc_number FROM invoices").toLongLong(), number);
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices").toInt(), 1);
    // The counter moves only with a stored document, so after two refusals and one success it is
    // just one past the number used.
    EXPECT_EQ(Settings::integer(SettingsKeys::doc_last_number), number + 1);
    EXPECT_EQ(m_resets, 1);
}

TEST_F(CheckoutFailuresTest, ARefusedConfirmationHoldsTheInvoiceUntilIgnored)
{
    // The fault stays on until it is cleared, so the retry below is refused as well.
    m_sim->admin("/admin/fault?action=invoice_furs_confirm&fault=data_error");
    openPayment();
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("confirm_error", 30000)) << m_dialog->_screenCurr.toStdString();
    png("confirm_error");
    const qint64 id = value("SELECT id FROM invoices").toLongLong();
    // The invoice is stored although it is not confirmed; it is marked as held while the user has
    // not decided.
    EXPECT_TRUE(InvoiceHandler::isConfirmationHeld(id));
    EXPECT_EQ(m_dialog->slide("confirm_error")->button("cancel")->label(), "Ignore");

    tap("confirm_error", "ok");
    ASSERT_TRUE(waitSlide("confirm_error", 30000));
    EXPECT_TRUE(InvoiceHandler::isConfirmationHeld(id));
    // Cleared before Ignore is tapped, so that the background synchronisation finds an authority
    // that answers.
    m_sim->admin("/admin/faults/clear");
    tap("confirm_error", "cancel");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();
    // Ignore releases the hold, and the invoice is printed even though its confirmation is still
    // to come.
    EXPECT_FALSE(InvoiceHandler::isConfirmationHeld(id));
    ASSERT_TRUE(m_sink->waitJob(1));
    // The background synchronisation confirms it later, once.
    ASSERT_TRUE(testloop::runUntil(
        [&] { return value("SELECT furs_confirmed FROM invoices").toInt() == 1; }, 30000));
}

TEST_F(CheckoutFailuresTest, ADeliveryOrderToTheCompanyInTwoCopies)
{
    Settings::_writeLocalSettings("delivery_orders", "1");
    Settings::_writeLocalSettings("delivery_orders_default_partner", "1");
    Settings::_writeLocalSettings("delivery_orders_print_copies", "2");
    const qint64 before = Settings::integer(SettingsKeys::delivery_orders_doc_last_number);
    openPayment();
    selectType("Postopna dobava");
    // Makes sure the click chose a type that issues a delivery order; otherwise the sale would go
    // on as an invoice.
    ASSERT_TRUE(m_dialog->paymentTypeList()->_itemSelected.delivery_order);
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();
    EXPECT_EQ(m_receipt.partnerSets, 1);
    const QVariantList d = rows("SELECT * FROM delivery_orders");
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d[0].toMap().value("partner_title"), Settings::text("company_title"));
    EXPECT_EQ(d[0].toMap().value("partner_country"), "Slovenija");
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices").toInt(), 0);
    EXPECT_EQ(Settings::integer(SettingsKeys::delivery_orders_doc_last_number),
              d[0].toMap().value("doc_number").toLongLong() + 1);
    // Delivery orders have a counter apart from the invoices. The number may lie above the old
    // counter but not below it, and is at least 1 when the counter was 0.
    EXPECT_GE(d[0].toMap().value("doc_number").toLongLong(), std::max<qint64>(before, 1));
    ASSERT_TRUE(m_sink->waitJob(2));
    EXPECT_EQ(m_resets, 1);
}

TEST_F(CheckoutFailuresTest, ARefusedDeliveryOrderSaveShowsTheErrorSlideAndRetryStoresItOnce)
{
    Settings::_writeLocalSettings("delivery_orders", "1");
    Settings::_writeLocalSettings("delivery_orders_default_partner", "1");
    // With no copies to print, the test depends on the save and its retry alone.
    Settings::_writeLocalSettings("delivery_orders_print_copies", "0");
    exec("CREATE TRIGGER refuse BEFORE INSERT ON delivery_orders "
         "BEGIN SELECT RAISE(ABORT, 'no'); END");
    const QString before = Settings::text(SettingsKeys::delivery_orders_doc_last_number);
    openPayment();
    selectType("Postopna dobava");
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("db_error", 30000)) << m_dialog->_screenCurr.toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM delivery_orders").toInt(), 0);
    EXPECT_EQ(Settings::text(SettingsKeys::delivery_orders_doc_last_number), before)
        << "a number whose document is not stored is not raised";
    // The document must outlive the refused save: its data is read through this pointer next, and
    // the retry stores it.
    ASSERT_TRUE(m_dialog->deliveryIssue()->handler()->_getData());
    const qint64 number =
        m_dialog->deliveryIssue()->handler()->_getData()->head.value("doc_number").toLongLong();

    exec("DROP TRIGGER refuse");
    tap("db_error", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM delivery_orders").toInt(), 1);
    EXPECT_EQ(value("SELECT doc_number FROM delivery_orders").toLongLong(), number);
    EXPECT_EQ(Settings::integer(SettingsKeys::delivery_orders_doc_last_number), number + 1);
    EXPECT_TRUE(m_dialog->deliveryIssue()->stored());
    EXPECT_EQ(m_resets, 1);
}

TEST_F(CheckoutFailuresTest, NoPartnerAndNoDefaultIsThePartnerError)
{
    Settings::_writeLocalSettings("delivery_orders", "1");
    // No partner on the receipt and no default to fall back on leaves the checkout nobody to issue
    // the order to.
    Settings::_writeLocalSettings("delivery_orders_default_partner", "0");
    openPayment();
    selectType("Postopna dobava");
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("partner_error"));
    png("partner_error");
    tap("partner_error", "ok");
    ASSERT_TRUE(waitSlide("closed"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM delivery_orders").toInt(), 0);
    // Nothing was issued, so the dialog closes without a reset and the receipt stays as it was.
    EXPECT_EQ(m_resets, 0);
}
