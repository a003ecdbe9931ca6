/*
 * Checks the register's card payments from the outside: the events raised, the rows stored and the
 * exchange log kept while a simulated terminal answers in a chosen mode. A test starts the
 * simulator and points the register at it, creates a PaymentBankart, attaches an EventRecorder to
 * its dispatcher and only then starts an operation, so that events raised within the call are seen
 * too. Long waits are passed with advance() once the register or the simulator is known to have
 * reached them. Operations in one test share the database, so later counts include earlier rows
 * unless the test deletes them.
 */
#include "PaymentFixture.h"
#include "PaymentTerminalSim.h"

#include "peripherals/Bankart/PaymentBankart.h"

#include <QRegularExpression>

namespace {

// telnetDisconnected is recorded although no expected list holds it, so one that arrives before a
// full comparison of rec.types() makes that comparison fail.
const QStringList kEvents = {"bankartStatus",       "bankartComplete",        "bankartError",
                             "bankartConnectError", "bankartConnectComplete", "telnetDisconnected"};
// The events a waitFor() stops at. A failed connection can raise two of them, bankartConnectError
// and then bankartError, so tests of that case compare the whole list of types.
const QStringList kFinals = {"bankartComplete", "bankartError", "bankartConnectError"};

// Adds to the payment fixture a simulator already wired to the register and readers for the
// exchange log.
class PaymentBankartTest : public PaymentFixture
{
protected:
    // A terminal with these arguments, the register pointed at it.
    std::unique_ptr<PaymentTerminalSim> terminal(QStringList args = {})
    {
        // The caller owns the simulator and has to keep the pointer for as long as the register
        // should find a terminal.
        auto sim = std::make_unique<PaymentTerminalSim>(args);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed start
        // is reported here and the test still runs on.
        EXPECT_TRUE(sim->start()) << sim->errorText().toStdString();
        sim->pointRegisterAtIt();
        return sim;
    }

    // Lines of the exchange log, each without its time stamp: "ECR->POS: ..." or "POS->ECR: ...".
    static QStringList logLines(const QString& log)
    {
        QStringList out;
        // The stamp "[12:34:56] " is 1 + 8 + 1 + 1 = 11 characters, the length cut off below.
        // Checking the pattern first shows that the cut takes the stamp and nothing of the
        // message.
        static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
        for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            out << line.mid(11);
        }
        return out;
    }

    QList<QVariantMap> logRows() { return rows("SELECT * FROM payment_transactions_bankart_log"); }
};

// One simulator serves a sale, its void and a repeated void, because the later steps need the
// transaction number of the sale and the terminal's memory of having voided it.
TEST_F(PaymentBankartTest, ApprovedSaleAndItsVoidAreStoredAndLogged)
{
    auto sim = terminal();
    auto sale = PaymentBankart::create();
    EventRecorder rec(sale->dispatcher(), kEvents);
    sale->_transaction(12.50);
    const auto done = rec.waitFor(kFinals);
    // Testing done before its type keeps a timeout from being dereferenced; the recorded types are
    // printed to show how far the sale came.
    ASSERT_TRUE(done && done->type() == "bankartComplete") << rec.types().join(' ').toStdString();
    EXPECT_EQ(rec.types(), (QStringList{"bankartConnectComplete", "bankartStatus", "bankartStatus",
                                        "bankartComplete"}));
    // Index 1 is the first status, as index 0 is bankartConnectComplete.
    EXPECT_EQ(rec.events().at(1).params().value("terminal_msg").toString().trimmed(),
              "VSTAVITE KARTICO");
    EXPECT_EQ(done->params().value("terminal_msg").toString(), "ODOBRENO");
    const QVariantMap full = done->params().value("full_data").toMap();
    EXPECT_EQ(full.value("payment_system").toString(), "bankart_terminal");
    EXPECT_DOUBLE_EQ(full.value("trans_amount").toDouble(), 12.5);

    const QList<QVariantMap> heads = rows("SELECT * FROM payment_transactions");
    ASSERT_EQ(heads.size(), 1);
    const QVariantMap head = heads.first();
    EXPECT_EQ(head.value("type").toString(), "bankart_terminal");
    // A sale is stored with status 1 and a positive total; the void further down gets status 2 and
    // a negative one.
    EXPECT_EQ(head.value("status").toInt(), 1);
    EXPECT_DOUBLE_EQ(head.value("price_total").toDouble(), 12.5);
    EXPECT_EQ(head.value("note").toString(), "");
    EXPECT_EQ(head.value("currency").toString(), "978");
    EXPECT_EQ(head.value("reference_id").toString(), full.value("reference_id").toString());
    EXPECT_EQ(head.value("reference_id").toString().size(), 16);
    EXPECT_EQ(head.value("employee_id").toInt(), 7);
    EXPECT_EQ(head.value("employee_code").toString(), "E7");
    EXPECT_EQ(head.value("employee_title").toString(), "Ana Novak");
    // The value itself is not predictable here, so only its form is checked: 32 lowercase
    // hexadecimal digits.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$")
                    .match(head.value("log_uniqueid").toString())
                    .hasMatch());
    // The column joins the date and time reported in full_data with one space.
    EXPECT_EQ(head.value("transaction_datetime").toString(),
              full.value("trans_date").toString() + " " + full.value("trans_time").toString());

    const QList<QVariantMap> details = rows("SELECT * FROM payment_transactions_bankart");
    ASSERT_EQ(details.size(), 1);
    const QVariantMap detail = details.first();
    // The detail row points to its head row by id. When the head cannot be stored this link is 0,
    // as RefusedHeadRowStillCompletes shows.
    EXPECT_EQ(detail.value("payment_trans_id"), head.value("id"));
    // These six characters identify the sale to the terminal and are handed to _void() below.
    const QString number = detail.value("trans_number").toString();
    EXPECT_EQ(number.size(), 6);
    EXPECT_EQ(detail.value("company_name").toString(), "MASTERCARD");
    EXPECT_EQ(detail.value("aid_number").toString(), "A0000000041010");
    EXPECT_EQ(detail.value("display_msg").toString(), "ODOBRENO");
    EXPECT_EQ(detail.value("input_data").toString(), "");

    // The log: request, the terminal's ACK, then each message with the register's ACK.
    ASSERT_EQ(logRows().size(), 1);
    const QStringList lines = logLines(logRows().first().value("log_data").toString());
    // Request and ACK make 2 lines, and two statuses and the result with an ACK each make 6, so 8
    // in all. The size is asserted because the lines are then read by index.
    ASSERT_EQ(lines.size(), 8);
    // The amount travels without a decimal point: 12.50 is sent as 1250.
    EXPECT_TRUE(lines[0].startsWith("ECR->POS: <STX><STX>000000000001100<FS>1250<FS>"));
    EXPECT_EQ(lines[1], "POS->ECR: <ACK>");
    EXPECT_TRUE(lines[2].startsWith("POS->ECR: <STX><STX>20"));
    EXPECT_EQ(lines[3], "ECR->POS: <ACK>");
    EXPECT_TRUE(lines[6].startsWith("POS->ECR: <STX><STX>10"));
    EXPECT_EQ(lines[7], "ECR->POS: <ACK>");

    // The void of that sale, with the note typed for it.
    auto voiding = PaymentBankart::create();
    // Each operation here has its own object and recorder, so the events of the sale cannot
    // satisfy the wait for the void.
    EventRecorder vrec(voiding->dispatcher(), kEvents);
    voiding->_void(number, 12.5, QStringLiteral("Napačen znesek"));
    const auto voided = vrec.waitFor(kFinals);
    ASSERT_TRUE(voided && voided->type() == "bankartComplete");
    const QList<QVariantMap> after = rows("SELECT * FROM payment_transactions ORDER BY id");
    // Ordering by id puts the sale at index 0 and the void at index 1; the size must hold before
    // index 1 is read.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].value("status").toInt(), 2);
    EXPECT_DOUBLE_EQ(after[1].value("price_total").toDouble(), -12.5);
    EXPECT_EQ(after[1].value("note").toString(), "Napačen znesek");
    // The terminal's own output confirms that it voided this very number, which the register's
    // rows alone could not show.
    EXPECT_TRUE(sim->waitForOutput("voided=" + number));

    // A second void of the same sale is declined: logged, nothing stored.
    auto again = PaymentBankart::create();
    EventRecorder arec(again->dispatcher(), kEvents);
    again->_void(number, 12.5);
    const auto declined = arec.waitFor(kFinals);
    ASSERT_TRUE(declined && declined->type() == "bankartError");
    EXPECT_EQ(declined->params().value("error").toInt(), 4);
    EXPECT_EQ(declined->params().value("terminal_msg").toString(), "ZE STORNIRANO");
    EXPECT_EQ(count("payment_transactions"), 2);
    // Three log rows against two payment rows: sale, void and the declined void were all logged,
    // but only the first two were stored.
    EXPECT_EQ(logRows().size(), 3);
}

// One mode of the terminal: how the test drives time, and what the sale ends with.
struct ModeCase
{
    // Passed to the simulator as its --mode argument; a number after the colon sets how often the
    // fault occurs.
    const char* mode;
    // Runs after the sale is started and before its outcome is awaited. An ASSERT that fails
    // inside it leaves only this function, and the case itself goes on.
    std::function<void(PaymentBankartTest&, PaymentBankart&, PaymentTerminalSim&)> drive;
    QStringList finals; // the events from the first final on
    int error;          // of the bankartError, 0 for none
    // Compared only when error is not 0, so completed sales and the connect error leave it empty.
    QString text;
    // Expected in both the head and the detail table.
    int stored; // payment_transactions rows
    int logRows;
    int requestWrites; // "ECR->POS: <STX>" lines in the log row, -1 when there is none
};

// Runs one sale per table entry, with a new simulator and emptied tables, and compares the end of
// the event list, the rows and the number of times the request was written.
TEST_F(PaymentBankartTest, SaleEndsAsTheTerminalModeDecides)
{
    // The text that comes with errors 1 and 2, where the sale ends without a valid result message
    // to take a text from.
    const QString error = "NAPAKA";
    auto nothing = [](PaymentBankartTest&, PaymentBankart&, PaymentTerminalSim&) {};
    // The register waits 3000 ms for the reply byte to each of its four writes.
    auto silentFourTimes = [](PaymentBankartTest& t, PaymentBankart&, PaymentTerminalSim& sim) {
        // The simulator must have reported the nth request before time moves, so that each 3000 ms
        // is spent on that write. The four waits come to 12000 ms, after which the sale ends with
        // error 1.
        for (int write = 1; write <= 4; ++write) {
            ASSERT_TRUE(sim.waitForOutput("sale result=no-answer", write));
            t.advance(3000);
        }
    };
    auto listenThenWait = [](PaymentBankartTest& t, PaymentBankart& p, PaymentTerminalSim&) {
        // Time may move only once the register is listening; advanced earlier, it would not count
        // towards this wait. The limit is exact: still running at 119999 ms, ended at 120000.
        ASSERT_TRUE(testloop::runUntil([&] { return p.isListening(); }));
        t.advance(119999);
        EXPECT_TRUE(p.isRunning());
        t.advance(1);
    };
    // A message is refused three times at most; no time needs to pass.
    auto naks = [](int expected) {
        // The count is captured by value because the returned function is called after naks() has
        // returned.
        return [expected](PaymentBankartTest&, PaymentBankart& p, PaymentTerminalSim&) {
            ASSERT_TRUE(testloop::runUntil([&] { return !p.isRunning(); }, 10000));
            EXPECT_EQ(p.exchangeLog().count("ECR->POS: <NAK>"), expected);
        };
    };
    // Requests and messages are repeated separately. With nak:3 the terminal refuses the request
    // three times and takes the fourth, giving 4 writes; with bad-check:1 the register refuses one
    // copy of each of three messages, giving 3 NAKs and a single write. In wrong-type the approval
    // text alone does not make a sale: the outcome is error 4 and nothing is stored. A reset ends
    // in a connect error but still leaves a log row, as the request had gone out.
    const QList<ModeCase> cases = {
        {"decline", nothing, {"bankartError"}, 4, "ZAVRNJENO", 0, 1, 1},
        {"error", nothing, {"bankartError"}, 3, "PREKINJENO", 0, 1, 1},
        {"wrong-type", nothing, {"bankartError"}, 4, "ODOBRENO", 0, 1, 1},
        {"no-answer", silentFourTimes, {"bankartError"}, 1, error, 0, 1, 4},
        {"nak:3", nothing, {"bankartComplete"}, 0, {}, 1, 1, 4},
        {"ack-only", listenThenWait, {"bankartError"}, 2, error, 0, 1, 1},
        {"drop", nothing, {"bankartError"}, 2, error, 0, 1, 1},
        {"reset", nothing, {"bankartConnectError"}, 0, {}, 0, 1, 1},
        // Four wrong copies of the first message: the fourth ends the sale as a link failure.
        {"bad-check", naks(3), {"bankartError"}, 2, error, 0, 1, 1},
        {"bad-check:1", naks(3), {"bankartComplete"}, 0, {}, 1, 1, 1},
        // Three wrong copies of each of the three messages, each followed by a right one.
        {"bad-check:3", naks(9), {"bankartComplete"}, 0, {}, 1, 1, 1},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The counts below are absolute, so rows of the previous case would spoil them.
        exec("DELETE FROM payment_transactions; DELETE FROM payment_transactions_bankart;"
             "DELETE FROM payment_transactions_bankart_log;");
        auto sim = terminal({"--mode", c.mode});
        auto p = PaymentBankart::create();
        EventRecorder rec(p->dispatcher(), kEvents);
        p->_transaction(12.50);
        c.drive(*this, *p, *sim);
        ASSERT_TRUE(rec.waitFor(kFinals, 10000).has_value()) << rec.types().join(' ').toStdString();
        // Lets events still queued arrive, so that a second final after the first would show in
        // the comparison below.
        testloop::runUntilIdle();
        const qsizetype first = rec.types().indexOf(c.finals.first());
        ASSERT_GE(first, 0) << rec.types().join(' ').toStdString();
        // Compares everything from the first final to the end of the list, so an event raised
        // after the outcome fails the case. What came before it is left open, as it differs by
        // mode.
        EXPECT_EQ(rec.types().mid(first), c.finals) << rec.types().join(' ').toStdString();
        if (c.error) {
            const auto e = rec.last("bankartError");
            EXPECT_EQ(e->params().value("error").toInt(), c.error);
            // Status and error texts run to the end of their field, padding included.
            EXPECT_EQ(e->params().value("terminal_msg").toString().trimmed(), c.text);
        }
        EXPECT_EQ(count("payment_transactions"), c.stored);
        EXPECT_EQ(count("payment_transactions_bankart"), c.stored);
        ASSERT_EQ(logRows().size(), c.logRows);
        if (c.logRows) {
            const QString log = logRows().first().value("log_data").toString();
            // Only frames start with <STX>, so the register's ACK and NAK lines are not counted as
            // writes of the request.
            EXPECT_EQ(logLines(log).filter(QRegularExpression("^ECR->POS: <STX>")).size(),
                      c.requestWrites)
                << log.toStdString();
        }
        EXPECT_FALSE(p->isRunning());
    }
}

// A link test stores nothing, whether it succeeds or fails; the log count at the end covers both
// runs.
TEST_F(PaymentBankartTest, LinkTest)
{
    auto sim = terminal();
    auto ok = PaymentBankart::create();
    EventRecorder rec(ok->dispatcher(), kEvents);
    ok->_test();
    const auto done = rec.waitFor(kFinals);
    ASSERT_TRUE(done && done->type() == "bankartComplete");
    EXPECT_TRUE(done->params().isEmpty());

    // Unanswered: four writes, then error 2, and no rows at all.
    sim->setMode("no-answer");
    auto silent = PaymentBankart::create();
    EventRecorder srec(silent->dispatcher(), kEvents);
    silent->_test();
    // The same 4 x 3000 ms as for an unanswered sale, but the link test reports error 2 where the
    // sale reports error 1.
    for (int write = 1; write <= 4; ++write) {
        ASSERT_TRUE(sim->waitForOutput("test result=no-answer", write));
        advance(3000);
    }
    const auto failed = srec.waitFor(kFinals);
    ASSERT_TRUE(failed && failed->type() == "bankartError");
    EXPECT_EQ(failed->params().value("error").toInt(), 2);
    EXPECT_EQ(count("payment_transactions_bankart_log"), 0);
}

TEST_F(PaymentBankartTest, NoTerminalGivesOnlyConnectErrorWithinTheCall)
{
    auto sim = terminal();
    for (const QString type : {"noterminal", ""}) {
        // Must follow terminal(), which points the register at the simulator; this setting then
        // turns the terminal off while the simulator stays reachable.
        Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, type);
        const QList<std::function<void(PaymentBankart&)>> calls = {
            [](PaymentBankart& p) { p._transaction(12.5); },
            [](PaymentBankart& p) { p._void("000001", 12.5, "x"); },
            [](PaymentBankart& p) { p._test(); },
            [](PaymentBankart& p) { p._print("1ABC", "utf-8"); },
        };
        for (const auto& call : calls) {
            auto p = PaymentBankart::create();
            EventRecorder rec(p->dispatcher(), kEvents);
            call(*p);
            // Checked before the event loop runs again, which proves that the event is raised
            // inside the call itself. Callers must be ready for it before the call returns.
            EXPECT_EQ(rec.types(), QStringList{"bankartConnectError"});
            // The condition is never true, so this simply runs the event loop for 50 ms to give an
            // unwanted second event the chance to appear.
            testloop::runUntil([] { return false; }, 50);
            EXPECT_EQ(rec.types(), QStringList{"bankartConnectError"});
        }
    }
    // With a live simulator listening, an attempt to connect in spite of the setting would show up
    // here.
    EXPECT_FALSE(sim->log().contains("link opened"));
    EXPECT_EQ(count("payment_transactions_bankart_log"), 0);
}

TEST_F(PaymentBankartTest, TerminalThatTakesNoConnectionFailsAfterFiveSeconds)
{
    auto sim = terminal({"--mode", "no-accept"});
    auto p = PaymentBankart::create();
    EventRecorder rec(p->dispatcher(), kEvents);
    p->_transaction(12.5);
    // Gives the connection attempt time to begin before the clock is advanced. The limit is then
    // tested to the millisecond: nothing at 4999, failure at 5000.
    testloop::runUntil([] { return false; }, 100);
    advance(4999);
    EXPECT_TRUE(rec.types().isEmpty());
    advance(1);
    const auto done = rec.waitFor(kFinals);
    // A failed connection raises both events in this order, unlike a register with no terminal
    // set, which raises only the first.
    EXPECT_EQ(rec.types(), (QStringList{"bankartConnectError", "bankartError"}));
    EXPECT_EQ(rec.last("bankartError")->params().value("error").toInt(), 1);
    // No link came about, so even a sale leaves no log row.
    EXPECT_EQ(count("payment_transactions_bankart_log"), 0);

    // A terminal that refuses outright fails within a turn, no time needed.
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_port, "1");
    // The settings are read anew for this operation, so the changed port applies although the
    // simulator is still running. No advance() is needed before the failure.
    auto refused = PaymentBankart::create();
    EventRecorder rrec(refused->dispatcher(), kEvents);
    refused->_test();
    ASSERT_TRUE(rrec.waitFor(kFinals).has_value());
    EXPECT_EQ(rrec.types(), (QStringList{"bankartConnectError", "bankartError"}));
}

// Card data leaves the register by three ways, the event, the detail row and the exchange log, and
// each is checked on its own.
TEST_F(PaymentBankartTest, FullCardDataIsMaskedInRowsLogAndRecord)
{
    auto sim = terminal({"--card-data", "full"});
    auto p = PaymentBankart::create();
    EventRecorder rec(p->dispatcher(), kEvents);
    p->_transaction(12.5);
    const auto done = rec.waitFor(kFinals);
    ASSERT_TRUE(done && done->type() == "bankartComplete");
    EXPECT_TRUE(sim->log().contains("5413330089010019")); // the terminal did send it whole
    const QVariantMap full = done->params().value("full_data").toMap();
    // The first six and last four digits stay and the rest become stars: 16 digits give 6 + 6
    // stars + 4.
    EXPECT_EQ(full.value("card_number").toString(), "541333******0019");
    EXPECT_EQ(full.value("pin_block").toString(), "");
    const QVariantMap detail = rows("SELECT * FROM payment_transactions_bankart").value(0);
    EXPECT_EQ(detail.value("card_number").toString(), "541333******0019");
    EXPECT_EQ(detail.value("pin_block").toString(), "");
    const QString log = rows("SELECT log_data FROM payment_transactions_bankart_log")
                            .value(0)
                            .value("log_data")
                            .toString();
    // The masked number must be present as well, or a log without the message would pass the two
    // checks that follow.
    EXPECT_TRUE(log.contains("541333******0019"));
    EXPECT_FALSE(log.contains("5413330089010019"));
    EXPECT_FALSE(log.contains("1234ABCD5678EF90"));
}

// TCP keeps no message borders, so the register has to cut items out of the byte stream itself.
// Events, rows and log must not depend on how the bytes were grouped.
TEST_F(PaymentBankartTest, JoinedAndSplitDeliveriesGiveTheSameSale)
{
    for (const char* segments : {"joined", "split"}) {
        SCOPED_TRACE(segments);
        exec("DELETE FROM payment_transactions; DELETE FROM payment_transactions_bankart_log;");
        auto sim = terminal({"--segments", segments});
        auto p = PaymentBankart::create();
        EventRecorder rec(p->dispatcher(), kEvents);
        p->_transaction(12.5);
        const auto done = rec.waitFor(kFinals);
        ASSERT_TRUE(done && done->type() == "bankartComplete");
        EXPECT_EQ(rec.types(), (QStringList{"bankartConnectComplete", "bankartStatus",
                                            "bankartStatus", "bankartComplete"}));
        EXPECT_EQ(count("payment_transactions"), 1);
        // One log line per item, however the bytes arrived.
        const QStringList lines =
            logLines(rows("SELECT log_data FROM payment_transactions_bankart_log")
                         .value(0)
                         .value("log_data")
                         .toString());
        EXPECT_EQ(lines.size(), 8);
        // The ACK has its own line even when it arrives together with the message after it.
        EXPECT_EQ(lines.value(1), "POS->ECR: <ACK>");
    }
}

TEST_F(PaymentBankartTest, RefusedHeadRowStillCompletes)
{
    auto sim = terminal();
    // Refused once: the second try stores both rows.
    refuseInserts("payment_transactions", 1);
    // One refusal is left to use up, so the first insert of the head row fails and the retry
    // succeeds.
    auto once = PaymentBankart::create();
    EventRecorder rec(once->dispatcher(), kEvents);
    once->_transaction(12.5);
    auto done = rec.waitFor(kFinals);
    ASSERT_TRUE(done && done->type() == "bankartComplete");
    EXPECT_EQ(count("payment_transactions"), 1);
    const QList<QVariantMap> details = rows("SELECT * FROM payment_transactions_bankart");
    ASSERT_EQ(details.size(), 1);
    // The detail row must carry the id from the successful retry, not the 0 used when no head row
    // exists.
    EXPECT_NE(details[0].value("payment_trans_id").toInt(), 0);

    // Refused always: the detail row keeps the payment with payment_trans_id 0.
    exec("UPDATE refusals SET n = -1");
    auto always = PaymentBankart::create();
    EventRecorder arec(always->dispatcher(), kEvents);
    always->_transaction(3.2);
    done = arec.waitFor(kFinals);
    ASSERT_TRUE(done && done->type() == "bankartComplete");
    EXPECT_DOUBLE_EQ(done->params().value("full_data").toMap().value("trans_amount").toDouble(),
                     3.2);
    // Still the one head row of the first sale; the second sale exists only as a detail row and a
    // log row, yet it completes, because the card has been charged.
    EXPECT_EQ(count("payment_transactions"), 1);
    const QList<QVariantMap> all = rows("SELECT * FROM payment_transactions_bankart ORDER BY id");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].value("payment_trans_id").toInt(), 0);
    EXPECT_EQ(count("payment_transactions_bankart_log"), 2);
}

TEST_F(PaymentBankartTest, SecondCallWhileRunningIsIgnored)
{
    auto sim = terminal();
    auto p = PaymentBankart::create();
    EventRecorder rec(p->dispatcher(), kEvents);
    p->_transaction(12.5);
    // Both calls come before the event loop turns, so the object must count as running from the
    // moment _transaction() returns.
    p->_test();
    p->_transaction(1);
    const auto done = rec.waitFor(kFinals);
    ASSERT_TRUE(done && done->type() == "bankartComplete");
    EXPECT_EQ(rec.count("bankartConnectComplete"), 1);
    // Counts results of every kind of request, so a link test that slipped through would be seen
    // as well as a second sale.
    EXPECT_EQ(sim->outputCount("result="), 1);
    EXPECT_EQ(count("payment_transactions"), 1);
}

TEST_F(PaymentBankartTest, PrintJobsAsTheTerminalLogsThem)
{
    const QString letters = QStringLiteral("Čaj šipek žganje ćevap đuveč łódź");
    for (const char* charset : {"utf-8", "windows-1250", "cp852", "iso8859-2", "generic"}) {
        SCOPED_TRACE(charset);
        // A printer without a national table gets the letters without their marks.
        const QString shown = QByteArray(charset) == "generic"
                                  ? QStringLiteral("Caj sipek zganje cevap duvec lodz")
                                  : letters;
        auto sim = terminal({"--charset", charset});
        auto p = PaymentBankart::create();
        // Adds up over the three prints, because the simulator's output count is never reset
        // between them.
        int jobs = 0;
        for (int lines : {1, 20, 36}) {
            QStringList text;
            for (int i = 0; i < lines; ++i) {
                // The first line becomes "11 ..." and the last of 36 becomes "136 ...": a leading
                // 1, then the line number. The terminal's log is searched for both below.
                text << QStringLiteral("1%1 %2").arg(i + 1).arg(letters);
            }
            EventRecorder rec(p->dispatcher(), kEvents);
            p->_print(text.join("<CR>"), charset);
            const auto done = rec.waitFor(kFinals);
            ASSERT_TRUE(done && done->type() == "bankartComplete");
            // Requests needed for a text: 1 line gives 1/18 + 1 = 1, 20 lines give 2 and 36 give
            // 3, so jobs goes 1, 3, 6. An exact multiple of 18 still costs one request more.
            jobs += lines / 18 + 1;
            // The terminal reports a request once the register's ACK has reached it.
            EXPECT_TRUE(sim->waitForOutput("print result=printed", jobs));
            // The wait above is met by at least this many; the equality rules out extra requests.
            EXPECT_EQ(sim->outputCount("print result=printed"), jobs);
            EXPECT_EQ(rec.count("bankartConnectComplete"), 1); // one link for the whole job
        }
        const QString log = sim->log();
        EXPECT_TRUE(log.contains("| 11 " + shown)) << log.right(2000).toStdString();
        EXPECT_TRUE(log.contains("| 136 " + shown));
        // One form feed for each _print() call, so 3, although the calls took 6 requests together.
        EXPECT_EQ(log.count("<FF> end of the print job"), 3);
        EXPECT_EQ(count("payment_transactions_bankart_log"), 0);
    }
}

TEST_F(PaymentBankartTest, PrintErrorEndsTheJob)
{
    auto sim = terminal({"--mode", "print-error"});
    auto p = PaymentBankart::create();
    EventRecorder rec(p->dispatcher(), kEvents);
    // 30 lines need 30/18 + 1 = 2 requests, so there is a second part to hold back when the first
    // one fails.
    QStringList text(30, "1line");
    p->_print(text.join("<CR>"), "utf-8");
    const auto done = rec.waitFor(kFinals);
    ASSERT_TRUE(done && done->type() == "bankartError");
    EXPECT_EQ(done->params().value("error").toInt(), 3);
    EXPECT_EQ(done->params().value("terminal_msg").toString().trimmed(), "NAPAKA TISKALNIKA");
    // Leaves 100 ms in which a wrongly sent second part could reach the terminal before the count
    // is taken.
    testloop::runUntil([] { return false; }, 100);
    EXPECT_EQ(sim->outputCount("print result=print-error"), 1); // the second part never went
}

} // namespace
