/*
 * Drives the payment dialog with clicks and keys, mostly against a simulated card terminal, and
 * checks the slides, the amounts held and the rows written to the database. Choosing the card type
 * and tapping ok leads to the terminal slide; from there an approval goes on to the rest due or
 * the closed slide, and a refusal stays with its text and a way on. The dialog works through the
 * event loop, so steps wait for a condition with a time limit before the next tap. The simulator
 * has to be running, and the register pointed at it, before a card payment is asked for.
 */
#include "CheckoutFixture.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/PaymentTerminalSim.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ScrollListItem.h"
#include "ui/TextField.h"

class CheckoutCardTest : public CheckoutFixture
{
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        syncFirst();
        useSink();
        Settings::_writeLocalSettings("print_duplicate", "0");
        // The sum due is 2 x 1.80 + 3.50 = 7.10, the figure behind the amounts in the cases that
        // keep these lines.
        m_receipt.lines = {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22),
                           ReceiptStandIn::line(2, "Torta", 1, 3.50, 0.095)};
    }
    // A failed ASSERT in a helper leaves just the helper; the case that called it goes on and may
    // fail again further down.
    void openPayment()
    {
        m_dialog->_show();
        ASSERT_TRUE(waitSlide("payment_type"));
        // The slide can be up before its types are listed, and selectType fails on an empty list.
        ASSERT_TRUE(
            testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
        // Gives the dialog up to three seconds to reach full opacity; the result is not asserted.
        testloop::runUntil([this] { return m_dialog->opacity() >= 1; }, 3000);
    }
    void selectType(const QString& title)
    {
        // Items are found by their title, so the titles in the cases must match the synced payment
        // types to the letter.
        for (ScrollListItem* i : m_dialog->paymentTypeList()->_items()) {
            if (i->_itemData().value("title").toString() == title) {
                m_driver->click(i);
                return;
            }
        }
        FAIL() << "no type " << title.toStdString();
    }
    void closeKeypad()
    {
        m_driver->key(Qt::Key_Return);
        // The next tap is meant for the slide, so the keypad has to be gone first.
        ASSERT_TRUE(testloop::runUntil([&] { return !m_keypad->isVisible(); }));
    }
};

TEST_F(CheckoutCardTest, AnApprovedCardPartCannotBeCancelledAndCashSettlesTheRest)
{
    PaymentTerminalSim terminal;
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    terminal.pointRegisterAtIt();
    openPayment();
    selectType("Plačilna kartica");
    m_driver->click(m_dialog->slide("payment_type")->childByName("amount_mc"));
    ASSERT_TRUE(testloop::runUntil([&] { return m_keypad->isOpen() && m_keypad->opacity() >= 1; }));
    // Three keys make 5.00, a part of the 7.10 due, so the card payment cannot settle the receipt.
    typeAmount({"5", "0", "0"});
    closeKeypad();
    tap("payment_type", "ok");
    ASSERT_TRUE(testloop::runUntil([&] { return m_dialog->_screenCurr == "pos_terminal"; }));
    png("pos_terminal");
    // Approved, held 1.5 s, then the payment slide with the rest due.
    ASSERT_TRUE(testloop::runUntil(
        [&] { return m_dialog->_screenCurr == "payment_type" && !touchBlocked(); }, 30000));
    ASSERT_EQ(m_dialog->amounts._payments.size(), 1);
    EXPECT_DOUBLE_EQ(m_dialog->amounts._payments[0].total, 5);
    EXPECT_FALSE(m_dialog->amounts._payments[0].doc_connect_value.isEmpty());
    // What is left after the card, 7.10 - 5.00 = 2.10, is already filled in as the next amount.
    EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentAmount, 2.10);
    // The keypad opens without a click this time and has to be closed before the buttons are
    // tried.
    ASSERT_TRUE(testloop::runUntil([&] { return m_keypad->isOpen() && m_keypad->opacity() >= 1; }));
    closeKeypad();
    EXPECT_TRUE(m_dialog->slide("payment_type")->button("cancel")->_disabled());
    png("payment_type_card_locked");
    tap("payment_type", "cancel");
    // There is no event to wait for when a tap should do nothing, so a condition that is never met
    // lets 700 ms of events pass before the dialog is looked at.
    testloop::runUntil([] { return false; }, 700);
    EXPECT_TRUE(m_dialog->isVisible()) << "an approved payment is never dropped";
    EXPECT_EQ(m_dialog->_screenCurr, "payment_type");

    selectType("Gotovina");
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();
    // Sorted by order_num, so the card part comes first and the cash second.
    const QVariantList pays = rows("SELECT * FROM invoices_payments ORDER BY order_num");
    ASSERT_EQ(pays.size(), 2);
    EXPECT_EQ(pays[0].toMap().value("payment_type_doc_connect_value").toString(),
              m_dialog->amounts._payments[0].doc_connect_value);
    EXPECT_DOUBLE_EQ(pays[1].toMap().value("amount_total").toDouble(), 2.10);
    // The cash payment adds no row here; the one transaction is that of the card.
    EXPECT_EQ(value("SELECT COUNT(*) FROM payment_transactions").toInt(), 1);
    ASSERT_TRUE(m_sink->waitJob(1));
}

TEST_F(CheckoutCardTest, NoTerminalSetUpShowsTheTerminalError)
{
    // No simulator is started in this case: the setting alone has to lead to the error slide.
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, "noterminal");
    openPayment();
    selectType("Plačilna kartica");
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("pos_terminal_error"));
    png("pos_terminal_error");
    tap("pos_terminal_error", "cancel");
    ASSERT_TRUE(waitSlide("payment_type"));
    EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
    // Nothing was approved, so cancel stays usable, unlike after a paid card part.
    EXPECT_FALSE(m_dialog->slide("payment_type")->button("cancel")->_disabled());
}

TEST_F(CheckoutCardTest, ACardTypeWithNothingToChargeAsksTheTerminalAndShowsItsAnswer)
{
    PaymentTerminalSim terminal;
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    terminal.pointRegisterAtIt();
    struct Case
    {
        const char* name;
        QVariantList lines;
        QStringList keys; // typed into the amount; none: the amount due
        double amount;
        const char* sent; // as the terminal logs it
    };
    // The terminal logs amounts in cents: one Kava taken back is -1 x 1.80, logged as -180, and
    // the clear key brings the amount to 0. The comma closes the number, so -180 cannot match the
    // start of a longer one.
    const QList<Case> cases = {
        {"a return", {ReceiptStandIn::line(1, "Kava", -1, 1.80, 0.22)}, {}, -1.80, "amount -180,"},
        {"nothing typed",
         {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22)},
         {"clear"},
         0,
         "amount 0,"},
    };
    int requests = 0;
    for (const Case& c : cases) {
        m_receipt.lines = c.lines;
        m_dialog->_show();
        // A return first brings up the voidpart_list slide, which ignore passes over. openPayment
        // expects the payment slide at once, so its steps are written out here.
        if (c.amount < 0) {
            ASSERT_TRUE(waitSlide("voidpart_list")) << c.name;
            tap("voidpart_list", "ignore");
        }
        ASSERT_TRUE(waitSlide("payment_type")) << c.name;
        ASSERT_TRUE(
            testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
        testloop::runUntil([this] { return m_dialog->opacity() >= 1; }, 3000);
        selectType("Plačilna kartica");
        ASSERT_EQ(m_dialog->paymentTypeList()->_itemSelected.payment_system, "bankart_terminal")
            << c.name;
        if (!c.keys.isEmpty()) {
            m_driver->click(m_dialog->slide("payment_type")->childByName("amount_mc"));
            ASSERT_TRUE(
                testloop::runUntil([&] { return m_keypad->isOpen() && m_keypad->opacity() >= 1; }));
            typeAmount(c.keys);
            closeKeypad();
        }
        EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentAmount, c.amount) << c.name;
        tap("payment_type", "ok");
        // The terminal refuses the amount; its words stand on the slide with Retry and Back.
        CheckoutSlide* pos = m_dialog->slide("pos_terminal");
        ASSERT_TRUE(testloop::runUntil(
            [&] {
                return m_dialog->_screenCurr == "pos_terminal" && !touchBlocked() &&
                       pos->button("back")->isVisible();
            },
            30000))
            << c.name << " on " << m_dialog->_screenCurr.toStdString();
        // Counts across the cases, because one simulator and its log serve both: the second case
        // expects two requests in the log.
        ++requests;
        EXPECT_TRUE(pos->child<TextField>("status_txt")->text().contains("NAPACEN ZNESEK"))
            << c.name << ": " << pos->child<TextField>("status_txt")->text().toStdString();
        EXPECT_TRUE(pos->button("ok")->isVisible()) << c.name;
        EXPECT_EQ(terminal.log().count("request sale"), requests) << terminal.log().toStdString();
        EXPECT_TRUE(
            terminal.log().contains(QString("request sale (01), receipt flag 1, ") + c.sent))
            << c.name << "\n"
            << terminal.log().toStdString();
        png(QStringLiteral("pos_terminal_refused_%1").arg(requests));
        tap("pos_terminal", "back");
        ASSERT_TRUE(waitSlide("payment_type")) << c.name;
        EXPECT_TRUE(m_dialog->amounts._payments.isEmpty()) << c.name;
        // A refused amount leaves no trace: no payment in the dialog and no transaction in the
        // database.
        EXPECT_EQ(value("SELECT COUNT(*) FROM payment_transactions").toInt(), 0) << c.name;
        // Closes the dialog, so that the next case opens it anew with its own lines.
        m_dialog->_hide(true);
    }
}

// A declined card, then a terminal error: each keeps the slide with the terminal's text and
// Retry and Back, records nothing; Back leads to the payment slide with nothing paid, Retry
// starts a new payment on the terminal, which approved settles the receipt.
TEST_F(CheckoutCardTest, ADeclinedCardOffersRetryAndTheRetryIsANewPayment)
{
    PaymentTerminalSim terminal({"--mode", "decline"});
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    terminal.pointRegisterAtIt();
    openPayment();
    selectType("Plačilna kartica");
    tap("payment_type", "ok");
    ASSERT_TRUE(testloop::runUntil([&] { return m_dialog->_screenCurr == "pos_terminal"; }));
    CheckoutSlide* pos = m_dialog->slide("pos_terminal");
    auto* status = pos->findByName("status_txt");
    ASSERT_TRUE(status);

    // The mode runs one step ahead of the outcome. The simulator starts with decline; the first
    // row waits for that result and sets error, the second waits for the error and sets approve.
    // Together with the attempt after the loop that makes three: declined, error, approved.
    const struct
    {
        const char* mode; // the terminal's mode for the next attempt, after this one
        const char* outcome;
        const char* shown;
        const char* then; // the button tapped
    } attempts[] = {{"error", "result=declined", "ZAVRNJENO", "back"},
                    {"approve", "result=error", "PREKINJENO", "ok"}};
    int n = 0;
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.outcome);
        ++n;
        // Each outcome is awaited as a first occurrence, which works because no result comes twice
        // in this case.
        ASSERT_TRUE(terminal.waitForOutput(a.outcome, 1, 30000)) << terminal.output().toStdString();
        // The buttons may show while touches are still blocked, and a tap then would be lost, so
        // both are waited for.
        ASSERT_TRUE(testloop::runUntil([&] {
            return pos->button("ok")->isVisible() && pos->button("ok")->label() == "Retry" &&
                   !touchBlocked();
        }));
        EXPECT_EQ(m_dialog->_screenCurr, "pos_terminal");
        ASSERT_TRUE(pos->button("back"));
        EXPECT_TRUE(pos->button("back")->isVisible());
        EXPECT_EQ(pos->button("back")->label(), "Back");
        EXPECT_TRUE(qobject_cast<TextField*>(status)->text().startsWith(a.shown))
            << qobject_cast<TextField*>(status)->text().toStdString();
        EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
        if (n == 1) {
            png("pos_terminal_declined");
        }
        terminal.setMode(a.mode);
        testloop::runUntil([] { return false; }, 300);
        tap("pos_terminal", a.then);
        // Back goes by way of the payment slide, where the full 7.10 is due again and the card
        // type has to be chosen once more. The ok button, labelled Retry, starts the next attempt
        // straight from the terminal slide.
        if (QString(a.then) == "back") {
            ASSERT_TRUE(waitSlide("payment_type"));
            EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
            EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentAmount, 7.10);
            ASSERT_TRUE(testloop::runUntil(
                [&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
            selectType("Plačilna kartica");
            tap("payment_type", "ok");
        }
        // Touches are blocked while the terminal is at work, so the block shows that the new
        // attempt has begun. Without this wait the next round could take the buttons of the last
        // attempt for its own.
        ASSERT_TRUE(testloop::runUntil([&] { return touchBlocked(); }, 3000)) << "a new attempt";
    }
    // Approved at the third attempt: the receipt is settled by the card and issued.
    ASSERT_TRUE(terminal.waitForOutput("result=approved", 1, 30000));
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();
    // Each attempt asks for the whole sum, 7.10 as 710 cents; the failed ones took nothing off it.
    EXPECT_EQ(terminal.outputCount("sale amount=710"), 3) << terminal.output().toStdString();
    const QVariantList pays = rows("SELECT * FROM invoices_payments");
    // Three attempts, yet one payment row: just the approved one is stored with the invoice.
    ASSERT_EQ(pays.size(), 1);
    EXPECT_DOUBLE_EQ(pays[0].toMap().value("amount_total").toDouble(), 7.10);
    EXPECT_FALSE(pays[0].toMap().value("payment_type_doc_connect_value").toString().isEmpty());
    EXPECT_EQ(m_resets, 1);
}
