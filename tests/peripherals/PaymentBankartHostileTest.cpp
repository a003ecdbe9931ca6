#include "PaymentFixture.h"
#include "PaymentTerminalSim.h"

#include "peripherals/Bankart/PaymentBankart.h"

#include "support/PeakMemory.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>
#include <functional>

// The register against terminals that misbehave on purpose. Each ends the operation with its
// error event within a stated time and in bounded memory, and a sale or void keeps its
// exchange log, as the card may have been charged.

namespace {

const QStringList kEvents = {"bankartStatus",       "bankartComplete",        "bankartError",
                             "bankartConnectError", "bankartConnectComplete", "telnetDisconnected"};
const QStringList kFinals = {"bankartComplete", "bankartError", "bankartConnectError"};

struct Operation
{
    const char* name;
    std::function<void(PaymentBankart&)> start;
    bool logged; // sales and voids leave an exchange log row
};

const QList<Operation>& operations()
{
    static const QList<Operation> list = {
        {"sale", [](PaymentBankart& p) { p._transaction(12.5); }, true},
        {"void", [](PaymentBankart& p) { p._void(QStringLiteral("000042"), 12.5); }, true},
        {"test", [](PaymentBankart& p) { p._test(); }, false},
        {"print", [](PaymentBankart& p) { p._print(QStringLiteral("1Vrstica"), "utf-8"); }, false},
    };
    return list;
}

class PaymentBankartHostile : public PaymentFixture
{
protected:
    std::unique_ptr<PaymentTerminalSim> terminal(const QStringList& args)
    {
        auto sim = std::make_unique<PaymentTerminalSim>(args);
        EXPECT_TRUE(sim->start()) << sim->errorText().toStdString();
        sim->pointRegisterAtIt();
        return sim;
    }

    QList<QVariantMap> logRows()
    {
        return rows("SELECT log_data, length(CAST(log_data AS BLOB)) AS bytes "
                    "FROM payment_transactions_bankart_log");
    }

    void clearRows()
    {
        exec("DELETE FROM payment_transactions; DELETE FROM payment_transactions_bankart;"
             "DELETE FROM payment_transactions_bankart_log;");
    }

    // Lines of a log without their time stamps.
    static QStringList logLines(const QString& log)
    {
        QStringList out;
        for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            out << line.mid(11);
        }
        return out;
    }

    // A sale against a terminal whose message never ends, in this process: 0 when it ended
    // as it must, else 1; what it saw goes to standard error either way.
    int saleAgainstEndlessFrame()
    {
        QString failure;
        qint64 elapsed = 0;
        qint64 grown = 0;
        qint64 rowBytes = -1;
        QString ending;
        {
            PaymentTerminalSim sim({QStringLiteral("--mode"), QStringLiteral("endless-frame")});
            if (!sim.start()) {
                std::fprintf(stderr, "terminal-sim: %s\n", qPrintable(sim.errorText()));
                return 1;
            }
            sim.pointRegisterAtIt();
            auto p = PaymentBankart::create();
            EventRecorder rec(p->dispatcher(), kEvents);
            const qint64 before = peakRssKiB();
            QElapsedTimer clock;
            clock.start();
            p->_transaction(12.5);
            const auto done = rec.waitFor(kFinals, 10000);
            elapsed = clock.elapsed();
            grown = peakRssKiB() - before;
            testloop::runUntilIdle();
            if (!done) {
                failure = QStringLiteral("no outcome within 10 s");
            } else {
                ending = done->type() + QLatin1Char(' ') +
                         done->params().value(QStringLiteral("error")).toString();
                if (ending != QLatin1String("bankartError 2")) {
                    failure = QStringLiteral("ended with ") + ending;
                }
            }
            const QList<QVariantMap> logs = logRows();
            rowBytes = logs.size() == 1 ? logs.first().value("bytes").toLongLong() : -1;
            if (failure.isEmpty() && rowBytes < 0) {
                failure = QStringLiteral("%1 exchange log rows, one expected").arg(logs.size());
            }
            // The terminal did send more than a frame may hold before the link went.
            if (failure.isEmpty() &&
                !testloop::runUntil(
                    [&] { return sim.log().contains(QLatin1String("of the frame without end")); },
                    5000)) {
                failure = QStringLiteral("the terminal never saw its link closed");
            }
        }
        if (failure.isEmpty() && grown > 32 * 1024) {
            failure = QStringLiteral("peak memory grew by %1 KiB").arg(grown);
        }
        std::fprintf(stderr,
                     "%s: error 2 after %lld ms, peak grew by %lld KiB, log row %lld bytes\n",
                     failure.isEmpty() ? "ok" : qPrintable(QStringLiteral("FAILED ") + failure),
                     static_cast<long long>(elapsed), static_cast<long long>(grown),
                     static_cast<long long>(rowBytes));
        return failure.isEmpty() ? 0 : 1;
    }
};

// A terminal that sends every message with a wrong check byte and sends it again at each NAK
// (the register used to refuse it for ever, and its log grew with every refusal): three NAKs
// for one message, then the link counts as failed. Ends within 10 s, nothing advanced.
TEST_F(PaymentBankartHostile, MessageRefusedThreeTimesEndsAsLinkFailure)
{
    auto sim = terminal({"--mode", "bad-check-endless"});
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        clearRows();
        auto p = PaymentBankart::create();
        EventRecorder rec(p->dispatcher(), kEvents);
        QElapsedTimer clock;
        clock.start();
        op.start(*p);
        const auto done = rec.waitFor(kFinals, 10000);
        ASSERT_TRUE(done.has_value())
            << "still running after 10 s, " << p->exchangeLog().count("<NAK>") << " NAKs";
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(done->type(), "bankartError") << rec.types().join(' ').toStdString();
        EXPECT_EQ(done->params().value("error").toInt(), 2);
        EXPECT_EQ(done->params().value("terminal_msg").toString(), "NAPAKA");
        const QStringList lines = logLines(p->exchangeLog());
        EXPECT_EQ(lines.count("ECR->POS: <NAK>"), 3) << p->exchangeLog().toStdString();
        // The fourth copy is read, and answered by closing the link.
        EXPECT_EQ(lines.filter(QRegularExpression("^POS->ECR: <STX>")).size(), 4);
        EXPECT_EQ(count("payment_transactions"), 0);
        const QList<QVariantMap> logs = logRows();
        ASSERT_EQ(logs.size(), op.logged ? 1 : 0);
        if (op.logged) {
            EXPECT_EQ(logs.first().value("log_data").toString(), p->exchangeLog());
            EXPECT_LT(logs.first().value("bytes").toLongLong(), 4096);
        }
    }
}

// A frame that begins and never ends (STX STX and then bytes without ETX, as fast as the link
// takes them) used to be buffered without limit. Past the longest frame the register takes
// the link is dropped: error 2 within 10 s, the log row kept, and the peak memory of the
// process grows by less than 32 MiB (it grew by hundreds).
TEST_F(PaymentBankartHostile, FrameWithoutEndDropsTheLinkInBoundedMemory)
{
    expectInOwnProcess([this] { return saleAgainstEndlessFrame(); }, [this] { TearDown(); },
                       "ok: error 2 after");
}

// Noise bytes, messages with another identifier and lone ACKs used to start the 120 s wait
// afresh, so a terminal sending one of them every 30 s held the sale for ever. Only a status
// message of the sale does that: 120 s after the ACK the sale ends with error 2 and its log.
TEST_F(PaymentBankartHostile, StrayItemsDoNotHoldTheWait)
{
    auto sim = terminal({"--mode", "stray:20"});
    for (const Operation& op : operations().mid(0, 2)) {
        SCOPED_TRACE(op.name);
        clearRows();
        auto p = PaymentBankart::create();
        EventRecorder rec(p->dispatcher(), kEvents);
        op.start(*p);
        ASSERT_TRUE(testloop::runUntil([&] { return p->isListening(); }));
        // A stray item reaches the register, then 30 s of its time pass; four times.
        for (int stray = 1; stray <= 4; ++stray) {
            const qsizetype lines = p->exchangeLog().count(QLatin1Char('\n'));
            ASSERT_TRUE(testloop::runUntil(
                [&] { return p->exchangeLog().count(QLatin1Char('\n')) > lines; }));
            advance(stray < 4 ? 30000 : 29999);
        }
        testloop::runUntil([] { return false; }, 50);
        EXPECT_TRUE(p->isRunning());
        advance(1);
        const auto done = rec.waitFor(kFinals, 2000);
        ASSERT_TRUE(done.has_value()) << "still waiting 120 s after the ACK";
        EXPECT_EQ(done->type(), "bankartError");
        EXPECT_EQ(done->params().value("error").toInt(), 2);
        EXPECT_EQ(rec.count("bankartStatus"), 0);
        const QList<QVariantMap> logs = logRows();
        ASSERT_EQ(logs.size(), 1);
        const QStringList lines = logLines(logs.first().value("log_data").toString());
        // Each kind of stray item came and went by.
        EXPECT_TRUE(lines.contains("POS->ECR: #"));
        EXPECT_FALSE(lines.filter(QRegularExpression("^POS->ECR: <STX><STX>99")).isEmpty());
        EXPECT_GE(lines.count("POS->ECR: <ACK>"), 2);
    }
}

// A terminal pouring out stray items for the whole wait used to make an exchange log row as
// large as all of it. The row keeps its first 64 KiB of lines and then says how many items it
// left out.
TEST_F(PaymentBankartHostile, ExchangeLogIsKeptToItsLimit)
{
    auto sim = terminal({"--mode", "stray:0"});
    auto p = PaymentBankart::create();
    EventRecorder rec(p->dispatcher(), kEvents);
    p->_transaction(12.5);
    ASSERT_TRUE(testloop::runUntil([&] { return p->isListening(); }));
    // Enough stray items that their lines come to well over 64 KiB (about 40 bytes each).
    QElapsedTimer lastRead;
    lastRead.start();
    int strays = 0;
    ASSERT_TRUE(testloop::runUntil(
        [&] {
            if (lastRead.elapsed() >= 100) {
                strays = static_cast<int>(sim->log().count(QLatin1String("POS->ECR stray ")));
                lastRead.restart();
            }
            return strays >= 4000;
        },
        20000))
        << strays << " stray items sent";
    advance(PaymentBankart::kMessageTimeoutMs);
    const auto done = rec.waitFor(kFinals, 5000);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->params().value("error").toInt(), 2);

    const QList<QVariantMap> logs = logRows();
    ASSERT_EQ(logs.size(), 1);
    const qint64 bytes = logs.first().value("bytes").toLongLong();
    EXPECT_LE(bytes, 64 * 1024 + 128);
    const QString log = logs.first().value("log_data").toString();
    const QStringList lines = logLines(log);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith("ECR->POS: <STX><STX>000000000001100<FS>1250<FS>"));
    EXPECT_EQ(lines.at(1), "POS->ECR: <ACK>");
    static const QRegularExpression note(
        QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] (\\d+) more items left out, the log is full$"));
    const auto m = note.match(log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last());
    ASSERT_TRUE(m.hasMatch()) << log.right(300).toStdString();
    EXPECT_GT(m.captured(1).toInt(), 0);
    // The lines before the note are whole lines of the exchange, up to the limit.
    EXPECT_GT(bytes, 60 * 1024);
}

} // namespace
