/*
 * Takes the checkout dialog through mobile payments that are paid, run out, are refused, are
 * cancelled or have nothing to charge. A test first sets how the simulator will answer, with
 * monetaOutcome or a fault, then startMobile brings the dialog to its token. From there the fake
 * clock moves on, in small steps with pump or in one leap with jump. The result is read back from
 * the dialog's slides, from the payment steps the simulator logged and from the invoice, payment
 * and transaction tables. The last test opens the dialog itself, as its amounts never lead to a
 * token.
 */
#include "CheckoutFixture.h"

#include "backoffice/ZelvikAPI.h"
#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ScrollListItem.h"
#include "ui/FrameClock.h"
#include "ui/TextField.h"

#include "support/FakeClockScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// Mobile payments through the checkout against the simulator's payment service. The settings
// are pulled on the real clock; the payment then runs on a fake one, which drives the start
// delay, the status checks, the validity countdown and the dialog's own pauses.
class CheckoutMobileTest : public CheckoutFixture
{
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        syncFirst();
        useSink();
        Settings::_writeLocalSettings("print_duplicate", "0");
        // The total is 2 × 1.80 + 1 × 3.50 = 7.10, the amount that startMobile and
        // expectPaidInvoice look for; a change to a line here has to be carried over to them.
        m_receipt.lines = {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22),
                           ReceiptStandIn::line(2, "Torta", 1, 3.50, 0.095)};
        // Comes after syncFirst, which needs real time to pull the settings. From here on the
        // register's timers move only when m_clock is advanced.
        m_clock.emplace();
        FrameClock::ensureRunning();
    }
    void TearDown() override
    {
        // The fake clock goes first, so that the base class tears down on real time.
        m_clock.reset();
        FrameClock::ensureRunning();
        CheckoutFixture::TearDown();
    }

    // The simulator's mobile payments from the next start on.
    void monetaOutcome(int polls, const QString& outcome = "payed", int validity = 180)
    {
        // `polls` is how many checks are answered as waiting before the outcome is given: with 1
        // the second check gets it, with 0 the first, and with 100 or 1000 the payment stays open
        // for the whole test. `validity` is in seconds.
        m_sim->admin(QString("/admin/moneta?polls=%1&outcome=%2&validity=%3")
                         .arg(polls)
                         .arg(outcome)
                         .arg(validity));
    }

    // Runs the loop until `done` holds, the fake clock going no faster than real time (so that
    // the simulator's own delays and the register's timers keep their order).
    bool pump(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        // The time limit is measured in real time, so the loop ends even when nothing happens on
        // the fake clock.
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        // The condition is looked at before the limit and before any event is handled, so one that
        // holds already returns true without moving the clock.
        while (!done()) {
            if (t.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = t.elapsed();
            // At most 17 ms are added per turn. If handling the events took 40 ms, the fake clock
            // gains 17 and the other 23 are dropped, because `last` moves on to `now` all the
            // same. Fake time can therefore fall behind real time here, but not overtake it.
            m_clock->advance(std::min<qint64>(17, now - last));
            last = now;
        }
        return true;
    }
    // Moves the clock on by `ms` at once (the timers falling due fire in order) and waits for
    // the requests they made to be answered.
    void jump(qint64 ms)
    {
        // The answers arrive through the event loop, so a bare advance would send the requests and
        // leave them open. While pump waits it also moves the clock a little, so a jump may end
        // somewhat later than `ms`.
        m_clock->advance(ms);
        pump([] { return !ZelvikAPI::_isInProgress(); });
    }
    bool onSlide(const QString& name)
    {
        // The name of the slide alone is not enough: the dialog may still be fading in or holding
        // the touch, and the tap that usually follows needs both to be over.
        return pump([&] {
            return m_dialog->isVisible() && m_dialog->_screenCurr == name && !touchBlocked() &&
                   m_dialog->opacity() >= 1;
        });
    }
    bool closed()
    {
        // Twice the usual limit, since the dialog closes only after the payment has been entered
        // and the invoice issued.
        return pump([&] { return !m_dialog->isVisible(); }, 60000);
    }

    // The payment steps the back office received, in order.
    QStringList steps() const
    {
        // "action" occurs on two levels: the request's own is "moneta" for every payment step, and
        // the one inside its fields names the step, such as init, check_status or cancel. The log
        // keeps growing during a test, so a test with several cases has to cut off or count what
        // came earlier.
        QStringList out;
        for (const QVariantMap& r : m_sim->requests()) {
            if (r.value("action") == "moneta") {
                out << r.value("fields").toMap().value("action").toString();
            }
        }
        return out;
    }

    QString field(const QString& slide, const QString& name)
    {
        return m_dialog->slide(slide)->child<TextField>(name)->text();
    }

    // Opens the checkout, picks the mobile type and starts it; returns once the token shows.
    void startMobile(bool expectToken = true)
    {
        m_dialog->_show();
        ASSERT_TRUE(onSlide("payment_type"));
        // The slide can be up before its list is filled, so the items are waited for separately.
        ASSERT_TRUE(pump([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
        bool found = false;
        for (ScrollListItem* i : m_dialog->paymentTypeList()->_items()) {
            // The type is picked by the title the cashier sees, then confirmed by its
            // payment_system, so a title that leads to another kind of payment fails here and not
            // somewhere later.
            if (i->_itemData().value("title").toString() == "Mobilno plačilo") {
                m_driver->click(i);
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found);
        ASSERT_EQ(m_dialog->paymentTypeList()->_itemSelected.payment_system, "monetaAPI");
        // Picking a type may open the keypad for the amount. Return accepts the amount as it
        // stands, and the keypad has to be gone before ok is tapped.
        if (m_keypad->isOpen()) {
            m_driver->key(Qt::Key_Return);
            ASSERT_TRUE(pump([&] { return !m_keypad->isVisible(); }));
        }
        EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentAmount, 7.10);
        tap("payment_type", "ok");
        // With `expectToken` false the method returns right after the tap, as a refused start
        // shows no token; the caller then waits for the error slide itself.
        if (expectToken) {
            ASSERT_TRUE(pump([&] {
                return m_dialog->_screenCurr == "moneta" && !touchBlocked() &&
                       field("moneta", "token_txt").contains("*144*");
            })) << m_dialog->_screenCurr.toStdString();
            EXPECT_EQ(field("moneta", "amount_txt"), "7,10");
        }
    }

    // Advances the clock to the first status check and holds its answer at the simulator.
    void holdFirstCheck()
    {
        // The fault has to be in place before the clock moves, because the advance itself sends
        // the check.
        m_sim->fault("moneta.check_status", "delay", "1500", 1);
        // The first check is due 10 s after the start. The clock is advanced directly, as jump
        // would wait until the held check was answered and so undo the hold.
        m_clock->advance(10000);
        ASSERT_TRUE(ZelvikAPI::_isInProgress()) << steps().join(' ').toStdString();
    }

    // Follows the money through three tables: one confirmed invoice, one payment and one
    // transaction, the last two tied by the payment's payment_type_doc_connect_value being the
    // transaction's reference_id. The tables are counted whole, so this fits only a test that has
    // issued exactly one invoice.
    void expectPaidInvoice()
    {
        const QVariantList inv = rows("SELECT * FROM invoices");
        ASSERT_EQ(inv.size(), 1);
        EXPECT_EQ(inv[0].toMap().value("furs_confirmed").toInt(), 1);
        const QVariantList pays = rows("SELECT * FROM invoices_payments");
        ASSERT_EQ(pays.size(), 1);
        EXPECT_DOUBLE_EQ(pays[0].toMap().value("amount_total").toDouble(), 7.10);
        const QVariantList trans = rows("SELECT * FROM payment_transactions");
        ASSERT_EQ(trans.size(), 1);
        EXPECT_EQ(trans[0].toMap().value("type").toString(), "monetaAPI");
        EXPECT_EQ(trans[0].toMap().value("status").toInt(), 1);
        EXPECT_DOUBLE_EQ(trans[0].toMap().value("price_total").toDouble(), 7.10);
        EXPECT_EQ(pays[0].toMap().value("payment_type_doc_connect_value").toString(),
                  trans[0].toMap().value("reference_id").toString());
        ASSERT_TRUE(m_sink->waitJob(1));
    }

    // Optional, so that the fake clock can begin and end inside SetUp and TearDown instead of
    // lasting as long as the test object.
    std::optional<FakeClockScope> m_clock;
};

TEST_F(CheckoutMobileTest, APaidMobilePaymentIssuesTheInvoice)
{
    monetaOutcome(1);
    startMobile();
    EXPECT_EQ(steps(), QStringList{"init"});
    // The default validity of 180 seconds, shown as minutes and seconds.
    EXPECT_EQ(field("moneta", "validity_txt"), "03:00");
    EXPECT_TRUE(m_dialog->slide("moneta")->button("cancel")->isVisible());
    png("moneta_waiting");
    // One "waiting" answer at 10 s, then paid at 15 s.
    jump(10000);
    EXPECT_EQ(steps(), (QStringList{"init", "check_status"}));
    EXPECT_EQ(field("moneta", "status_txt"), "Waiting for payment");
    EXPECT_TRUE(m_dialog->isVisible());
    // Later checks come 5 s apart, so 10 s + 5 s reaches the second one. The single waiting answer
    // is used up by then, and this check reports the payment.
    jump(5000);
    ASSERT_TRUE(closed()) << m_dialog->_screenCurr.toStdString() << " "
                          << png("stuck").toStdString();
    EXPECT_EQ(steps(), (QStringList{"init", "check_status", "check_status"}));
    EXPECT_EQ(m_resets, 1);
    expectPaidInvoice();
}

TEST_F(CheckoutMobileTest, AnExpiredTokenOffersRetryAndBackStoringNothing)
{
    struct Case
    {
        const char* name;
        QString outcome;
        // The leaps are made one after another. `steps` is what the simulator should have logged
        // since the case began; an empty list leaves that comparison out.
        QList<qint64> jumps;
        QStringList steps;
    };
    // The service answers "expired"; the register's own validity runs out with no answer yet.
    const QList<Case> cases = {
        {"service", "expired", {10000, 5000}, {"init", "check_status", "check_status"}},
        {"countdown", "payed", {180000}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the countdown, 1000 waiting answers at 5 s each reach far beyond the 180 s of
        // validity, so the "payed" outcome is not reached and the register has to end the attempt
        // by itself.
        monetaOutcome(c.outcome == "expired" ? 1 : 1000, c.outcome);
        // Taken before the start, as the log still holds the steps of the previous case;
        // mid(before) leaves just the new ones.
        const int before = static_cast<int>(steps().size());
        startMobile();
        for (qint64 ms : c.jumps) {
            jump(ms);
        }
        ASSERT_TRUE(pump([&] {
            return m_dialog->slide("moneta")->button("back")->isVisible() && !touchBlocked();
        }));
        if (!c.steps.isEmpty()) {
            EXPECT_EQ(steps().mid(before), c.steps);
        }
        EXPECT_EQ(field("moneta", "status_txt"), "Token expired");
        EXPECT_EQ(field("moneta", "validity_txt"), "00:00");
        EXPECT_FALSE(m_dialog->slide("moneta")->button("cancel")->isVisible());
        EXPECT_EQ(m_dialog->slide("moneta")->button("ok")->label(), "Retry");
        png(QString("moneta_expired_") + c.name);
        // No check follows the end.
        const int after = static_cast<int>(steps().size());
        // 30 s is longer than both the 10 s before a first check and the 5 s between later ones,
        // so a timer left running would add a step.
        jump(30000);
        EXPECT_EQ(steps().size(), after);
        tap("moneta", "back");
        ASSERT_TRUE(onSlide("payment_type"));
        EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
        EXPECT_FALSE(m_dialog->slide("payment_type")->button("cancel")->_disabled());
        // Closes the dialog, so that startMobile can open it afresh for the next case.
        tap("payment_type", "cancel");
        ASSERT_TRUE(pump([&] { return !m_dialog->isVisible(); }));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM payment_transactions").toInt(), 0);
}

TEST_F(CheckoutMobileTest, ARefusedStartShowsTheErrorAndRetryStartsAgain)
{
    // Keeps the retried payment waiting, so that the cancel at the end meets an open attempt.
    monetaOutcome(100);
    // The fault hits one init only: its code 4 appears as M004 on the error slide, and the second
    // init, sent by ok, goes through.
    m_sim->fault("moneta.init", "data_error", "4", 1);
    startMobile(false);
    ASSERT_TRUE(onSlide("moneta_error"));
    EXPECT_TRUE(m_dialog->slide("moneta_error")->text()->text().contains("M004"))
        << m_dialog->slide("moneta_error")->text()->text().toStdString();
    png("moneta_error");
    EXPECT_EQ(steps(), QStringList{"init"});

    tap("moneta_error", "ok");
    ASSERT_TRUE(pump([&] {
        return m_dialog->_screenCurr == "moneta" && !touchBlocked() &&
               field("moneta", "token_txt").contains("*144*");
    }));
    EXPECT_EQ(steps(), (QStringList{"init", "init"}));
    // Cancelled while waiting: nothing was paid, nothing is recorded.
    tap("moneta", "cancel");
    // No check is out at this moment, so the cancel has nothing to wait for, unlike in the next
    // test.
    ASSERT_TRUE(onSlide("payment_type"));
    EXPECT_EQ(steps(), (QStringList{"init", "init", "cancel"}));
    EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM payment_transactions").toInt(), 0);
}

TEST_F(CheckoutMobileTest, CancelWhileACheckIsOutWaitsForItThenCancels)
{
    monetaOutcome(100);
    startMobile();
    holdFirstCheck();
    tap("moneta", "cancel");
    // The client is busy with the check: the cancel waits, touch held, until it is answered.
    EXPECT_TRUE(touchBlocked());
    EXPECT_EQ(m_dialog->_screenCurr, "moneta");
    // Pumping lets real time pass until the simulator releases the held answer; only then can the
    // cancel go out and the slide change.
    ASSERT_TRUE(onSlide("payment_type"))
        << m_dialog->_screenCurr.toStdString() << " " << touchBlocked() << " "
        << steps().join(' ').toStdString() << " " << png("stuck").toStdString();
    EXPECT_EQ(steps(), (QStringList{"init", "check_status", "cancel"}));
    EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM payment_transactions").toInt(), 0);
    // No check follows the cancel.
    jump(30000);
    EXPECT_EQ(steps().size(), 3);
    EXPECT_EQ(m_dialog->_screenCurr, "payment_type");
}

TEST_F(CheckoutMobileTest, PaidWhileTheCancelWaitsIsEnteredAndIssued)
{
    // With no waiting answers the very first check reports the payment, and that is the check
    // being held.
    monetaOutcome(0);
    startMobile();
    holdFirstCheck();
    tap("moneta", "cancel");
    EXPECT_TRUE(touchBlocked());
    // The held check answers "paid": the payment stands and the invoice is issued.
    ASSERT_TRUE(closed()) << m_dialog->_screenCurr.toStdString() << " " << touchBlocked() << " "
                          << steps().join(' ').toStdString() << " " << png("stuck").toStdString();
    // The waiting cancel is dropped once the payment is known, so the service never hears of it.
    EXPECT_FALSE(steps().contains("cancel")) << steps().join(' ').toStdString();
    EXPECT_EQ(m_resets, 1);
    expectPaidInvoice();
}

TEST_F(CheckoutMobileTest, ATokenRunningOutWhileTheCancelWaitsEndsTheAttempt)
{
    // The service keeps answering "waiting", which leaves the validity as the only thing that can
    // end the attempt.
    monetaOutcome(1000);
    startMobile();
    holdFirstCheck();
    tap("moneta", "cancel");
    ASSERT_TRUE(touchBlocked());
    // The check is still held at the simulator when the validity runs out.
    m_clock->advance(175000);
    // The clock now stands at least 10 s + 175 s = 185 s after the token showed, past the 180 s it
    // is valid for.
    ASSERT_TRUE(pump([&] {
        return m_dialog->slide("moneta")->button("back")->isVisible() && !touchBlocked();
    })) << m_dialog->_screenCurr.toStdString()
        << " " << touchBlocked() << " " << steps().join(' ').toStdString();
    EXPECT_EQ(m_dialog->slide("moneta")->button("ok")->label(), "Retry");
    EXPECT_FALSE(steps().contains("cancel"));
    tap("moneta", "back");
    ASSERT_TRUE(onSlide("payment_type"));
    EXPECT_TRUE(m_dialog->amounts._payments.isEmpty());
}

TEST_F(CheckoutMobileTest, NothingToChargeAsksTheServiceAndShowsItsRefusal)
{
    struct Case
    {
        const char* name;
        QVariantList lines;
        QStringList keys; // typed into the amount; none: the amount due of a return
        // The init request's data as text, compared character by character: 0 and -1.8, without
        // trailing zeros.
        const char* sent;
    };
    const QList<Case> cases = {
        {"nothing typed",
         {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22)},
         {"clear"},
         "{\"price_total\":0}"},
        {"a return",
         {ReceiptStandIn::line(1, "Kava", -1, 1.80, 0.22)},
         {},
         "{\"price_total\":-1.8}"},
    };
    // The simulator's log runs on across the cases, so the number of inits has to match the starts
    // so far, and the last one belongs to the current case.
    int starts = 0;
    for (const Case& c : cases) {
        m_receipt.lines = c.lines;
        m_dialog->_show();
        // Only the return has no keys. Its negative quantity brings up the list of references
        // first, and "ignore" goes on to the payment without choosing one.
        if (c.keys.isEmpty()) {
            ASSERT_TRUE(onSlide("voidpart_list")) << c.name;
            tap("voidpart_list", "ignore");
        }
        ASSERT_TRUE(onSlide("payment_type")) << c.name;
        ASSERT_TRUE(pump([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
        for (ScrollListItem* i : m_dialog->paymentTypeList()->_items()) {
            if (i->_itemData().value("title").toString() == "Mobilno plačilo") {
                m_driver->click(i);
            }
        }
        ASSERT_EQ(m_dialog->paymentTypeList()->_itemSelected.payment_system, "monetaAPI") << c.name;
        if (!c.keys.isEmpty()) {
            m_driver->click(m_dialog->slide("payment_type")->childByName("amount_mc"));
            // Typing starts only when the keypad is fully shown, not while it is fading in.
            ASSERT_TRUE(pump([&] { return m_keypad->isOpen() && m_keypad->opacity() >= 1; }));
            typeAmount(c.keys);
        }
        if (m_keypad->isOpen()) {
            m_driver->key(Qt::Key_Return);
            ASSERT_TRUE(pump([&] { return !m_keypad->isVisible(); }));
        }
        // Covers both cases: 0 after "clear", and -1.80 for one piece returned.
        ASSERT_LE(m_dialog->amounts._paymentAmount, 0) << c.name;
        tap("payment_type", "ok");
        ASSERT_TRUE(onSlide("moneta_error"))
            << c.name << " on " << m_dialog->_screenCurr.toStdString();
        ++starts;
        // Compared with the language pack's own entry, so the check does not depend on the
        // wording.
        EXPECT_EQ(m_dialog->slide("moneta_error")->text()->text(),
                  LangPack::tr("print_dialog_moneta_error_amount_error"))
            << c.name;
        const QList<QVariantMap> sent = m_sim->requests();
        QStringList inits;
        for (const QVariantMap& r : sent) {
            if (r.value("action") == "moneta" &&
                r.value("fields").toMap().value("action") == "init") {
                inits << r.value("fields").toMap().value("data").toString();
            }
        }
        ASSERT_EQ(inits.size(), starts) << c.name;
        EXPECT_EQ(inits.last(), c.sent) << c.name;
        png(QStringLiteral("moneta_amount_refused_%1").arg(starts));
        tap("moneta_error", "cancel");
        ASSERT_TRUE(onSlide("payment_type")) << c.name;
        EXPECT_TRUE(m_dialog->amounts._payments.isEmpty()) << c.name;
        EXPECT_EQ(value("SELECT COUNT(*) FROM payment_transactions").toInt(), 0) << c.name;
        // Puts the dialog away, so that the next case opens it anew with its own lines.
        m_dialog->_hide(true);
    }
}
