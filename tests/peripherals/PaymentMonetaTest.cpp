/*
 * Drives PaymentMoneta through starting, polling, cancelling and voiding a payment against a
 * back-office simulator, and checks the events it sends, the requests that reach the simulator and
 * the rows it stores. A test first calls start(), which signs the register in, and then usually
 * started(), which begins a payment and hands back its recorder. From there time moves only
 * through the fake clock, so a check falls due exactly when step() or advance() reaches it, while
 * answers still arrive through the real event loop. ZelvikAPI is shared by the payments and
 * handles one request at a time, which is why the helpers wait for it to fall idle.
 */
#include "PaymentFixture.h"

#include "backoffice/BackofficeSim.h"
#include "backoffice/ZelvikAPI.h"
#include "peripherals/Moneta/PaymentMoneta.h"

#include <QJsonDocument>

namespace {

// The recorders listen for these four; monetaBusy is the answer to a cancel that comes while a
// request is under way.
const QStringList kEvents = {"monetaStatus", "monetaComplete", "monetaError", "monetaBusy"};
// Either event ends a started payment, with one exception: a cancel that fails also sends
// monetaError, and the payment then carries on.
const QStringList kFinals = {"monetaComplete", "monetaError"};

class PaymentMonetaTest : public PaymentFixture
{
protected:
    // The order matters: the simulator must be running before the register can be pointed at it,
    // and the account must be stored and the API initialised before signing in. The args go to the
    // simulator, such as the number of polls it answers with "waiting".
    void start(QStringList args = {})
    {
        m_sim = std::make_unique<BackofficeSim>(args);
        ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
        m_sim->pointRegisterAtIt();
        BackofficeSim::storeDemoAccount();
        ZelvikAPI::_init("si");
        // Signed in first, so that a fault meant for a payment step meets that step.
        ASSERT_TRUE(ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                        BackofficeSim::demoCode()));
        // _connect() only sets the sign-in going, so the result can be checked only once the
        // request has been answered.
        ASSERT_TRUE(idle());
        ASSERT_TRUE(ZelvikAPI::_loged_in());
    }

    // Lets a request still in flight finish before its parties go. Recorders are dropped before
    // the payments whose dispatchers they were given, and the base fixture comes last because it
    // takes away the clock and the data directory.
    void TearDown() override
    {
        testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 10000);
        m_recs.clear();
        m_started.clear();
        m_sim.reset();
        PaymentFixture::TearDown();
    }

    // A payment step is named with its prefix, as in "moneta.init", and another call by its plain
    // action, as in "get_settings". The simulator must already be running.
    void fault(const QString& action, const QString& kind, const QString& param = {}, int times = 0)
    {
        m_sim->fault(action, kind, param, times);
    }

    // The payment steps the back office received, in order ("init", "check_status", ...).
    QStringList steps() const
    {
        QStringList out;
        for (const QVariantMap& r : m_sim->requests()) {
            // Payment steps share the outer action "moneta" and name the step in the action inside
            // their fields. Sign-in and get_settings requests therefore don't show up in the list.
            if (r.value("action") == "moneta") {
                out << r.value("fields").toMap().value("action").toString();
            }
        }
        return out;
    }

    // Gives false if the client is still busy after 10 s.
    bool idle()
    {
        return testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 10000);
    }

    // Advances the clock by `ms` and waits for the request that falls due to be answered.
    void step(qint64 ms)
    {
        // The first pass of the loop lets a due timer send its request, idle() waits for the
        // answer, and the second pass delivers the events that follow from it. A test that needs
        // the request still in flight calls advance() instead.
        advance(ms);
        testloop::runUntilIdle();
        idle();
        testloop::runUntilIdle();
    }

    // monetaStatus comes in several shapes. The start has a token and a status, and a countdown
    // tick has just timeoutTime; both are left out, so what remains is the result of the checks,
    // plus "expired" if the validity ran out.
    static QStringList statusesOf(const EventRecorder& rec)
    {
        QStringList out;
        for (const CustomEvent& e : rec.events()) {
            // The statuses of the checks (the start's event carries the token too).
            if (e.type() == "monetaStatus" && e.params().contains("status") &&
                !e.params().contains("ussd")) {
                out << e.params().value("status").toString();
            }
        }
        return out;
    }

    // A started payment, its first check not yet due.
    std::shared_ptr<PaymentMoneta> started(EventRecorder*& rec, double amount = 12.5)
    {
        // Needs start() first. The recorder is attached before _transaction(), so the first event
        // can't be missed, and rec stays valid when a second payment is started because the vector
        // holds pointers to the recorders.
        auto m = PaymentMoneta::create();
        // The fixture keeps the object as long as its recorder.
        m_started.push_back(m);
        m_recs.push_back(std::make_unique<EventRecorder>(m->dispatcher(), kEvents));
        rec = m_recs.back().get();
        m->_transaction(amount);
        EXPECT_TRUE(rec->waitFor({"monetaStatus", "monetaError"}, 10000).has_value());
        idle();
        return m;
    }

    std::unique_ptr<BackofficeSim> m_sim;
    std::vector<std::unique_ptr<EventRecorder>> m_recs;
    std::vector<std::shared_ptr<PaymentMoneta>> m_started;
};

// Follows one payment from the start to the stored rows, with the first check at 10 s and later
// ones 5 s apart.
TEST_F(PaymentMonetaTest, AcceptedStartCountsDownAndIsPaidAfterThePolls)
{
    // The number is how many checks are answered "waiting" before the outcome, so 2 gives waiting,
    // waiting, payed, and 0 gives the outcome at the first check.
    start({"--moneta-polls", "2"});
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    // Two events in the same turn: the token, then the full validity.
    ASSERT_GE(rec->events().size(), 2);
    const QVariantMap first = rec->events().at(0).params();
    const QString token = first.value("ussd").toString();
    EXPECT_TRUE(token.startsWith("*144*") && token.endsWith("#")) << token.toStdString();
    // The PIN form drops the closing "#" and adds "*PIN#", so a token "*144*5#" would become
    // "*144*5*PIN#".
    EXPECT_EQ(first.value("ussd_pin").toString(), token.left(token.size() - 1) + "*PIN#");
    EXPECT_EQ(first.value("status").toString(), "waiting");
    EXPECT_EQ(rec->events().at(1).params(), (QVariantMap{{"timeoutTime", "03:00"}}));
    EXPECT_EQ(steps(), QStringList{"init"});

    step(1000);
    EXPECT_EQ(rec->events().last().params().value("timeoutTime").toString(), "02:59");
    // 1000 + 8999 ms is one millisecond short of the first check, and the next step of 1 ms makes
    // it fall due.
    step(8999);
    EXPECT_EQ(steps(), QStringList{"init"});
    step(1);
    EXPECT_EQ(steps(), (QStringList{"init", "check_status"}));
    step(5000);
    step(5000);
    ASSERT_TRUE(rec->waitFor(kFinals, 10000).has_value());
    EXPECT_EQ(statusesOf(*rec), (QStringList{"waiting", "waiting", "payed"}))
        << steps().join(' ').toStdString();
    const QList<CustomEvent>& ev = rec->events();
    EXPECT_EQ(ev.last().type(), "monetaComplete");
    // After 20 s the countdown would stand at 02:40, so "00:00" here is the display being cleared
    // just before the completion.
    EXPECT_EQ(ev.at(ev.size() - 2).params(), (QVariantMap{{"timeoutTime", "00:00"}}));
    const QVariantMap full = ev.last().params().value("full_data").toMap();
    EXPECT_EQ(full.value("payment_system").toString(), "monetaAPI");

    const QList<QVariantMap> heads = rows("SELECT * FROM payment_transactions");
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(heads[0].value("type").toString(), "monetaAPI");
    EXPECT_EQ(heads[0].value("status").toInt(), 1);
    EXPECT_DOUBLE_EQ(heads[0].value("price_total").toDouble(), 12.5);
    EXPECT_EQ(heads[0].value("currency").toString(), "978");
    EXPECT_EQ(heads[0].value("note").toString(), "");
    EXPECT_EQ(heads[0].value("employee_title").toString(), "Ana Novak");
    EXPECT_EQ(heads[0].value("reference_id"), full.value("reference_id"));
    EXPECT_EQ(heads[0].value("log_uniqueid"), full.value("log_uniqueid"));
    // The steps so far add up to 1000 + 8999 + 1 + 5000 + 5000 = 20000 ms, which is where the 20
    // seconds come from.
    EXPECT_EQ(heads[0].value("transaction_datetime").toString(), "2026-03-14 09:30:20");
    const QList<QVariantMap> details = rows("SELECT * FROM payment_transactions_moneta");
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0].value("payment_trans_id"), heads[0].value("id"));
    for (const char* column : {"reference_id", "transaction_id", "ext_reference_id", "vcn",
                               "mp_code", "card_type", "issuer_name", "acquirer_name", "tid"}) {
        // Compared as text, so a NULL column and a key absent from full_data both read as an empty
        // string and match.
        EXPECT_EQ(details[0].value(column).toString(), full.value(column).toString()) << column;
    }
    // Nothing runs on after the end, and the object serves no second attempt.
    m->_transaction(5);
    m->_void(full.value("reference_id").toString());
    step(30000);
    // The checks at 10, 15 and 20 s; the further 30 s would have had room for several more.
    EXPECT_EQ(steps().count("check_status"), 3);
    EXPECT_EQ(steps().count("init"), 1);
    EXPECT_EQ(steps().count("void"), 0);
}

// Covers two ways a payment ends without money: the back office reports a failure, or the validity
// runs out. Both give error 20 and differ in the message.
TEST_F(PaymentMonetaTest, FinalStatusOtherThanPayedAndExpiry)
{
    start({"--moneta-polls", "0", "--moneta-outcome", "failed"});
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    step(10000);
    auto done = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaError");
    EXPECT_EQ(done->params().value("error").toInt(), 20);
    EXPECT_EQ(done->params().value("msg").toString(), "Plačilo zavrnjeno");
    EXPECT_EQ(statusesOf(*rec), QStringList{"failed"});
    EXPECT_EQ(count("payment_transactions"), 0);

    // Never paid: the validity runs out 180 s after the start, and no check follows.
    m_sim->admin("/admin/moneta?polls=1000&outcome=payed");
    // Points rec at the new payment's recorder; the first recorder stays in m_recs. With 1000
    // polls set, "waiting" outlasts the checks that fit into 180 s.
    auto waiting = started(rec);
    step(10000);
    // 33 steps of 5 s, for t from 10 to 170, bring the payment to 175 s. The 4999 ms after that
    // stop just short of the end, and the last millisecond reaches 180 s.
    for (int t = 10; t < 175; t += 5) {
        step(5000);
    }
    EXPECT_FALSE(rec->waitFor(kFinals, 0).has_value());
    step(4999);
    EXPECT_FALSE(rec->waitFor(kFinals, 0).has_value());
    step(1);
    done = rec->waitFor(kFinals, 10000);
    idle();
    // Counts the checks of both payments. It is taken after idle(), so a check sent at the very
    // moment of expiry is already in it and the later comparison shows only new ones.
    const qsizetype checks = steps().count("check_status");
    ASSERT_TRUE(done && done->type() == "monetaError");
    EXPECT_EQ(done->params().value("error").toInt(), 20);
    EXPECT_EQ(done->params().value("msg").toString(),
              LangPack::tr("print_dialog_moneta_status_expired"));
    // Expiry is announced in a single event carrying both the status and the cleared countdown,
    // directly before the error.
    EXPECT_TRUE(rec->events().at(rec->events().size() - 2).params() ==
                (QVariantMap{{"status", "expired"}, {"timeoutTime", "00:00"}}));
    step(30000);
    EXPECT_EQ(steps().count("check_status"), checks);
    EXPECT_EQ(rec->count("monetaError"), 1);
}

// A refused start must send one monetaError and nothing else: no token, no countdown and no check.
// A new object is made for each case because one that has ended serves no second attempt.
TEST_F(PaymentMonetaTest, StartRefusals)
{
    start();
    for (int error = 1; error <= 4; ++error) {
        SCOPED_TRACE(error);
        fault("moneta.init", "data_error", QString::number(error), 1);
        auto m = PaymentMoneta::create();
        EventRecorder rec(m->dispatcher(), kEvents);
        m->_transaction(12.5);
        const auto done = rec.waitFor(kFinals, 10000);
        ASSERT_TRUE(done && done->type() == "monetaError");
        EXPECT_EQ(rec.types(), QStringList{"monetaError"});
        EXPECT_EQ(done->params().value("error").toInt(), error);
        // Errors 1 to 3 are checked by their number alone; error 4 must also pass on a code and a
        // message.
        if (error == 4) {
            EXPECT_FALSE(done->params().value("error_code").toString().isEmpty());
            EXPECT_FALSE(done->params().value("error_msg").toString().isEmpty());
        }
        idle();
        // 20 s is well past the 10 s at which a started payment would make its first check.
        step(20000);
        EXPECT_EQ(rec.types(), QStringList{"monetaError"});
    }
    EXPECT_EQ(steps().count("check_status"), 0);

    // Refused by the back office (status 0), and accepted without a transaction: error 100.
    for (const char* kind : {"refuse", "no_data"}) {
        SCOPED_TRACE(kind);
        fault("moneta.init", kind, {}, 1);
        auto m = PaymentMoneta::create();
        EventRecorder rec(m->dispatcher(), kEvents);
        m->_transaction(12.5);
        const auto done = rec.waitFor(kFinals, 10000);
        ASSERT_TRUE(done && done->type() == "monetaError");
        // The whole map is compared, so error 100 must come without a message or code.
        EXPECT_EQ(done->params(), (QVariantMap{{"error", 100}}));
        EXPECT_EQ(rec.types(), QStringList{"monetaError"});
        idle();
    }
}

TEST_F(PaymentMonetaTest, CancelWhileACheckIsHeldIsBusyThenCancels)
{
    start({"--moneta-polls", "100"});
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    fault("moneta.check_status", "delay", "1000", 1);
    // advance() rather than step(), because step() would wait for the held answer and the cancel
    // would then find the client free.
    advance(10000);
    ASSERT_TRUE(ZelvikAPI::_isInProgress());
    m->_cancel();
    // Read without running the event loop, so the busy event must be sent from within _cancel()
    // itself.
    EXPECT_EQ(rec->types().last(), "monetaBusy");
    idle();
    testloop::runUntilIdle();
    EXPECT_EQ(statusesOf(*rec), QStringList{"waiting"});
    m->_cancel();
    const auto done = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaComplete");
    // A completion after a cancel has no parameters, which tells it apart from a paid one with its
    // full_data.
    EXPECT_TRUE(done->params().isEmpty());
    // One "cancel" for two calls: the busy one sent no request.
    EXPECT_EQ(steps(), (QStringList{"init", "check_status", "cancel"}));
    // The check that was scheduled after the reply is gone, and so is the countdown.
    const int events = static_cast<int>(rec->events().size());
    step(30000);
    EXPECT_EQ(steps().size(), 3);
    EXPECT_EQ(rec->events().size(), events);
}

// A void is stored as a second payment with a negative total, beside the sale, which stays. One
// that the back office refuses stores nothing.
TEST_F(PaymentMonetaTest, VoidOfAStoredPaymentAndOfAnUnknownOne)
{
    start({"--moneta-polls", "0"});
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    step(10000);
    const auto paid = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(paid && paid->type() == "monetaComplete");
    const QVariantMap sale = paid->params().value("full_data").toMap();
    const QString reference = sale.value("reference_id").toString();

    // The void needs an object of its own, since the one that took the payment is finished.
    auto voiding = PaymentMoneta::create();
    EventRecorder vrec(voiding->dispatcher(), kEvents);
    voiding->_void(reference, "Stranka je premislila");
    const auto voided = vrec.waitFor(kFinals, 10000);
    ASSERT_TRUE(voided && voided->type() == "monetaComplete");
    const QVariantMap record = voided->params().value("full_data").toMap();
    EXPECT_EQ(record.value("reference_id").toString(), reference);
    EXPECT_EQ(record.value("status").toString(), "voided");
    EXPECT_EQ(record.value("log_uniqueid"), sale.value("log_uniqueid"));
    EXPECT_DOUBLE_EQ(record.value("amount").toDouble(), 12.5);
    EXPECT_EQ(record.value("payment_system").toString(), "monetaAPI");
    const QList<QVariantMap> heads = rows("SELECT * FROM payment_transactions ORDER BY id");
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(heads[1].value("status").toInt(), 2);
    // The amount is positive in the event's record and negative in the head row, so sale and void
    // add up to zero.
    EXPECT_DOUBLE_EQ(heads[1].value("price_total").toDouble(), -12.5);
    EXPECT_EQ(heads[1].value("note").toString(), "Stranka je premislila");
    EXPECT_EQ(heads[1].value("reference_id").toString(), reference);
    const QList<QVariantMap> details =
        rows("SELECT * FROM payment_transactions_moneta ORDER BY id");
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[1].value("payment_trans_id"), heads[1].value("id"));
    // The reference is the sale's, while the transaction id is the one given in the void's own
    // record.
    EXPECT_EQ(details[1].value("transaction_id"), record.value("transaction_id"));

    auto unknown = PaymentMoneta::create();
    EventRecorder urec(unknown->dispatcher(), kEvents);
    unknown->_void("00000000000000000000");
    const auto refused = urec.waitFor(kFinals, 10000);
    ASSERT_TRUE(refused && refused->type() == "monetaError");
    EXPECT_EQ(refused->params().value("error").toInt(), 1);
    EXPECT_EQ(refused->params().value("error_code").toString(), "V404");
    EXPECT_EQ(count("payment_transactions"), 2);
}

// If the sale can't be looked up because the table is gone, the void ends with error 100 before a
// request is sent. A sale that is merely unknown does reach the back office, as the test above
// shows.
TEST_F(PaymentMonetaTest, VoidWhoseSaleCannotBeReadFails)
{
    start();
    exec("DROP TABLE payment_transactions");
    auto m = PaymentMoneta::create();
    EventRecorder rec(m->dispatcher(), kEvents);
    m->_void("12345");
    const auto done = rec.waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaError");
    EXPECT_EQ(done->params(), (QVariantMap{{"error", 100}}));
    EXPECT_TRUE(steps().isEmpty());
}

// An unreadable answer to a check is no final result: the payment stays open and asks again 5 s
// later, at 15 s, where it finds the payment made.
TEST_F(PaymentMonetaTest, CheckThatFailsIsTriedAgain)
{
    start({"--moneta-polls", "0"});
    fault("moneta.check_status", "not_json", {}, 1);
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    step(10000);
    EXPECT_FALSE(rec->waitFor(kFinals, 0).has_value());
    step(5000);
    const auto done = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaComplete");
    EXPECT_EQ(steps(), (QStringList{"init", "check_status", "check_status"}));
    EXPECT_EQ(count("payment_transactions"), 1);
}

TEST_F(PaymentMonetaTest, CheckFallingDueWhileTheClientIsBusyWaitsItsTurn)
{
    start({"--moneta-polls", "0"});
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    // Another caller's request is in flight when the check falls due.
    fault("get_settings", "delay", "800", 1);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_settings"));
    // step() would wait for the other request to finish; here the check has to fall due while that
    // request still holds the client.
    advance(10000);
    EXPECT_EQ(steps(), QStringList{"init"});
    idle();
    testloop::runUntilIdle();
    // That caller's answer was not taken for the check's.
    EXPECT_TRUE(statusesOf(*rec).isEmpty());
    step(5000);
    const auto done = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaComplete");
    // One check in all, so the one due at 10 s sent nothing and the next came with the following
    // interval.
    EXPECT_EQ(steps(), (QStringList{"init", "check_status"}));
}

TEST_F(PaymentMonetaTest, StartRefusedByABusyClientIsRetriedForTenSeconds)
{
    start();
    fault("get_settings", "delay", "3000", 1);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_settings"));
    auto m = PaymentMoneta::create();
    EventRecorder rec(m->dispatcher(), kEvents);
    m->_transaction(12.5);
    // 19 advances of 500 ms make 9.5 s without an event; the twentieth reaches 10 s and the start
    // is given up. The loop isn't run in between, so the held answer can't free the client.
    for (int i = 0; i < 19; ++i) {
        advance(500);
    }
    EXPECT_TRUE(rec.types().isEmpty());
    advance(500);
    EXPECT_EQ(rec.types(), QStringList{"monetaError"});
    EXPECT_EQ(rec.last("monetaError")->params(), (QVariantMap{{"error", 100}}));
    idle();
    EXPECT_TRUE(steps().isEmpty());

    // Once the client is free, a retry goes through.
    fault("get_settings", "delay", "500", 1);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_settings"));
    auto later = PaymentMoneta::create();
    EventRecorder lrec(later->dispatcher(), kEvents);
    later->_transaction(12.5);
    // Frees the client without moving the fake clock, so the retry still waits for the next 500
    // ms.
    idle();
    advance(500);
    ASSERT_TRUE(lrec.waitFor({"monetaStatus", "monetaError"}, 10000).has_value());
    EXPECT_EQ(lrec.types().first(), "monetaStatus");
    EXPECT_EQ(steps(), QStringList{"init"});
}

// A cancel that gets no answer reports error 100 but must stop neither the countdown nor the
// checks, since the customer may still pay.
TEST_F(PaymentMonetaTest, FailedCancelLeavesThePaymentRunning)
{
    start({"--moneta-polls", "1"});
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    step(10000);
    EXPECT_EQ(statusesOf(*rec), QStringList{"waiting"});
    fault("moneta.cancel", "drop");
    m->_cancel();
    ASSERT_TRUE(rec->waitFor({"monetaError"}, 10000).has_value());
    EXPECT_EQ(rec->last("monetaError")->params(), (QVariantMap{{"error", 100}}));
    idle();
    // The countdown goes on, and the next check finds the payment made.
    step(1000);
    EXPECT_TRUE(rec->events().last().params().contains("timeoutTime"));
    // 1000 + 4000 ms after the first check the second falls due, and with one poll set it is
    // answered "payed".
    step(4000);
    // Waits for monetaComplete alone, as kFinals also holds the monetaError that the cancel has
    // already caused.
    const auto done = rec->waitFor({"monetaComplete"}, 10000);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(count("payment_transactions"), 1);
    EXPECT_TRUE(steps().contains("cancel"));
}

// Once the customer has paid, trouble with storing must not turn the payment into an error. One
// refused insert is made good by another try, and the detail row gets the real head id.
TEST_F(PaymentMonetaTest, RefusedHeadRowStillCompletes)
{
    start({"--moneta-polls", "0"});
    refuseInserts("payment_transactions", 1);
    EventRecorder* rec = nullptr;
    auto m = started(rec);
    step(10000);
    auto done = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaComplete");
    EXPECT_EQ(count("payment_transactions"), 1);
    EXPECT_NE(rows("SELECT payment_trans_id FROM payment_transactions_moneta")
                  .value(0)
                  .value("payment_trans_id")
                  .toInt(),
              0);

    // Now the inserts into the head table go on failing. The payment still completes, and its
    // detail row is kept with 0 as the head id.
    exec("UPDATE refusals SET n = -1");
    auto again = started(rec);
    step(10000);
    done = rec->waitFor(kFinals, 10000);
    ASSERT_TRUE(done && done->type() == "monetaComplete");
    EXPECT_FALSE(done->params().value("full_data").toMap().value("reference_id").isNull());
    EXPECT_EQ(count("payment_transactions"), 1);
    const QList<QVariantMap> details =
        rows("SELECT * FROM payment_transactions_moneta ORDER BY id");
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[1].value("payment_trans_id").toInt(), 0);
}

} // namespace
