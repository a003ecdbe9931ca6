#include "CheckoutFixture.h"

#include "backoffice/Sync/Sync.h"
#include "checkout/InvoiceIssue.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"

#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

// A register killed at any step of issuing an invoice and started again on the same data
// directory must end with every invoice stored whole and once, here and at the back office,
// numbered 1 to n without a gap or a repeat, and fiscally confirmed.
//
// The killed register is this test program run again as a child (CheckoutVictim.Run). It issues
// receipts through the real checkout scene and prints a line per step; where the step is inside
// the chain it stops there, where a peer holds the step open (the simulator's delay, the sink's
// stall) it waits on the peer; the parent kills it by its pid once the line, or the peer, says
// the chosen step is reached.

namespace {

const char* const kVictimDir = "ZELVIK_CHECKOUT_VICTIM";
const char* const kVictimReceipts = "ZELVIK_CHECKOUT_VICTIM_RECEIPTS";
// "RECEIPT:STEP": the chain step at which the victim stops for its kill.
const char* const kVictimStop = "ZELVIK_CHECKOUT_VICTIM_STOP";
// Set: receipt k comes from the open order of id ORDER + k - 1.
const char* const kVictimOrder = "ZELVIK_CHECKOUT_VICTIM_ORDER";
// The receipt before which the victim waits for the parent's "go" on its input.
const char* const kVictimAwait = "ZELVIK_CHECKOUT_VICTIM_AWAIT";

const QString kSay = QStringLiteral("victim: ");

void say(const QString& line)
{
    std::fprintf(stdout, "%s%s\n", qPrintable(kSay), qPrintable(line));
    std::fflush(stdout);
}

void awaitGo()
{
    std::string line;
    std::getline(std::cin, line);
}

double receiptTotal(int receipt)
{
    return std::round(receipt * 1.80 * 100) / 100 + 3.50;
}

class CheckoutVictim : public CheckoutFixture
{
protected:
    void SetUp() override
    {
        const QString dir = qEnvironmentVariable(kVictimDir);
        if (dir.isEmpty()) {
            GTEST_SKIP() << "started by the kill tests only";
        }
        AppPaths::setDataDir(dir);
        openStore();
        if (HasFatalFailure()) {
            return;
        }
        openRegister();
        m_open = true;
    }
    void TearDown() override
    {
        InvoiceIssue::setStepObserver({});
        if (m_open) {
            CheckoutFixture::TearDown();
        }
    }

    // Waits for the synchronisation in progress to end.
    void waitSync()
    {
        ASSERT_TRUE(testloop::runUntil([] { return !Sync::_syncInProgress(); }, 120000));
    }

    // Takes the receipt through the payment slide, answers the chain's questions (Ignore on a
    // refused confirmation once the parent says go, no copy) and waits for the close.
    void issue(int receipt)
    {
        if (qEnvironmentVariableIsSet(kVictimOrder)) {
            m_receipt.order =
                QString::number(qEnvironmentVariableIntValue(kVictimOrder) + receipt - 1);
        }
        m_receipt.lines = {ReceiptStandIn::line(1, "Kava", receipt, 1.80, 0.22),
                           ReceiptStandIn::line(2, "Torta", 1, 3.50, 0.095)};
        m_dialog->_show();
        ASSERT_TRUE(waitSlide("payment_type"));
        ASSERT_TRUE(
            testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
        ASSERT_DOUBLE_EQ(m_dialog->amounts._paymentTotalPrice, receiptTotal(receipt));
        tap("payment_type", "ok");
        for (;;) {
            const auto question = [&] {
                return m_dialog->isVisible() && m_dialog->_dialogOpened() && !touchBlocked() &&
                       (m_dialog->_screenCurr == "confirm_error" ||
                        m_dialog->_screenCurr == "invoice_duplicate");
            };
            ASSERT_TRUE(
                testloop::runUntil([&] { return !m_dialog->isVisible() || question(); }, 120000))
                << m_dialog->_screenCurr.toStdString();
            if (!m_dialog->isVisible()) {
                return;
            }
            const QString slide = m_dialog->_screenCurr;
            if (slide == "confirm_error") {
                say(QString("confirm_error %1").arg(receipt));
                awaitGo();
            }
            tap(slide, "cancel");
            ASSERT_TRUE(testloop::runUntil(
                [&] {
                    return !m_dialog->isVisible() || !m_dialog->_dialogOpened() || touchBlocked() ||
                           m_dialog->_screenCurr != slide;
                },
                20000));
        }
    }

    bool m_open = false;
};

TEST_F(CheckoutVictim, Run)
{
    const int receipts = qEnvironmentVariableIntValue(kVictimReceipts);
    const int await = qEnvironmentVariableIntValue(kVictimAwait);
    const QString stop = qEnvironmentVariable(kVictimStop);
    int current = 0;
    InvoiceIssue::setStepObserver([&current, stop](const QString& step) {
        say(QString("step %1 %2").arg(current).arg(step));
        if (stop == QString("%1:%2").arg(current).arg(step)) {
            say("halt");
            for (;;) {
                ::pause();
            }
        }
    });
    for (current = 1; current <= receipts; ++current) {
        if (current == await) {
            say(QString("await %1").arg(current));
            awaitGo();
        }
        issue(current);
        ASSERT_FALSE(HasFatalFailure());
        // The synchronisation the checkout started at its close runs to its end first.
        waitSync();
        say(QString("issued %1").arg(current));
    }
}

// How the chosen step is held open for the kill.
enum class Hold {
    Step,           // the victim stops inside the chain at `step`
    Save,           // the save's transaction is open on the database worker
    Confirmation,   // the simulator has confirmed the invoice and holds the answer back
    ConfirmStore,   // the confirmation is being stored
    Print,          // the printer has taken the connection and reads nothing
    Push,           // the simulator has stored the pushed invoice and holds the answer back
    Reconfirmation, // as Confirmation, for the background synchronisation's later submission
};

struct KillPoint
{
    const char* name;
    Hold hold;
    const char* step;
    bool stored;             // whether the killed receipt's invoice is in data.db after the kill
    bool fromOrders = false; // open orders in use, each receipt one of them
};

std::ostream& operator<<(std::ostream& os, const KillPoint& p)
{
    return os << p.name;
}

const KillPoint kPoints[] = {
    {"NumberTakenNotSaved", Hold::Step, "numberTaken", false},
    {"SaveInterrupted", Hold::Save, "", false},
    {"SavedNotRaised", Hold::Step, "invoiceSaved", true},
    {"RaisedNotConfirmed", Hold::Step, "orderHeadUpdatedContinue", true},
    {"ConfirmationUnanswered", Hold::Confirmation, "", true},
    {"ConfirmationBeingStored", Hold::ConfirmStore, "", true},
    {"ConfirmedNotPrinted", Hold::Step, "invoiceConfirmContinue", true},
    {"PrintStalled", Hold::Print, "", true},
    {"PushUnanswered", Hold::Push, "", true},
    {"ReconfirmationUnanswered", Hold::Reconfirmation, "", true},
    {"OrderNotSaved", Hold::Step, "numberTaken", false, true},
    {"OrderSavedNotClosed", Hold::Step, "invoiceSaved", true, true},
};

// The receipt at which the victim is killed; the one before it is issued whole.
constexpr int kKilledReceipt = 2;

// A run of the victim: its lines as they come, its input, its kill.
class Victim
{
public:
    void start(const QMap<QString, QString>& vars)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kVictimDir, AppPaths::dataDir());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZELVIK_SECRET_STORE", "file");
        for (auto it = vars.begin(); it != vars.end(); ++it) {
            env.insert(it.key(), it.value());
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=CheckoutVictim.Run"});
        ASSERT_TRUE(m_process.waitForStarted(30000));
    }

    // Waits until the victim has said `line` (true), or has ended or the time is up (false).
    bool waitLine(const QString& line, int timeoutMs = 180000)
    {
        return testloop::runUntil(
                   [&] {
                       read();
                       return m_lines.contains(line) || m_process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               (read(), m_lines.contains(line));
    }

    void go() { m_process.write("go\n"); }

    // SIGKILL by its pid, as a power cut ends the register: nothing of its own runs after.
    void kill()
    {
        ASSERT_EQ(m_process.state(), QProcess::Running) << output().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGKILL), 0);
        ASSERT_TRUE(m_process.waitForFinished(30000));
        EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit);
    }

    // Waits for a victim that is not killed to end by itself, all its test passed.
    void finish()
    {
        ASSERT_TRUE(
            testloop::runUntil([&] { return m_process.state() == QProcess::NotRunning; }, 240000))
            << output().toStdString();
        read();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit) << output().toStdString();
        EXPECT_EQ(m_process.exitCode(), 0) << output().toStdString();
    }

    QString output()
    {
        read();
        return m_all;
    }
    const QStringList& lines()
    {
        read();
        return m_lines;
    }

private:
    void read()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            m_all += line + '\n';
            if (line.startsWith(kSay)) {
                m_lines << line.mid(kSay.size());
            }
        }
    }

    QProcess m_process;
    QStringList m_lines;
    QString m_all;
};

class CheckoutKillTest : public CheckoutFixture, public ::testing::WithParamInterface<KillPoint>
{
protected:
    void SetUp() override
    {
        CheckoutFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        syncFirst();
        useSink();
        Settings::_writeLocalSettings("print_duplicate", "0");
        ASSERT_NE(Settings::number(SettingsKeys::bp_id), 0) << "the demo device is fiscal";
    }

    qint64 simCount(const QString& where)
    {
        return m_sim->rows("SELECT COUNT(*) AS n FROM requests WHERE " + where)
            .value(0)
            .toMap()
            .value("n")
            .toLongLong();
    }
    qint64 lastRequestId()
    {
        return m_sim->rows("SELECT COALESCE(MAX(id), 0) AS n FROM requests")
            .value(0)
            .toMap()
            .value("n")
            .toLongLong();
    }
    // Waits until the simulator has handled a request of `action` newer than `after`; its
    // answer may still be held back.
    bool simHandled(const QString& action, qint64 after)
    {
        return testloop::runUntil(
            [&] {
                return simCount(QString("action = '%1' AND id > %2 AND reply_status IS NOT NULL")
                                    .arg(action)
                                    .arg(after)) > 0;
            },
            60000);
    }

    // Whether a connection holds data.db's write lock (a transaction is being written).
    static bool writeLocked()
    {
        RawSqlite db(AppPaths::filePath("data.db"), RawSqlite::Mode::ReadWrite, 0);
        if (db.exec("BEGIN IMMEDIATE")) {
            db.exec("ROLLBACK");
            return false;
        }
        return true;
    }

    void setSinkMode(const QString& mode)
    {
        QFile f(m_sink->dir() + "/mode");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mode.toUtf8());
    }

    // Runs the victim from its first receipt to the kill at the point.
    void killAt(const KillPoint& p)
    {
        Victim victim;
        QMap<QString, QString> vars{{kVictimReceipts, "3"},
                                    {kVictimAwait, QString::number(kKilledReceipt)}};
        if (p.fromOrders) {
            Settings::_writeLocalSettings("orders", "1");
            exec("INSERT INTO orders (id, doc_number, active, datetime_start) VALUES "
                 "(1, 1, 1, '2026-03-14 08:00:00'), (2, 2, 1, '2026-03-14 08:10:00'), "
                 "(3, 3, 1, '2026-03-14 08:20:00'), (4, 4, 1, '2026-03-14 08:30:00')");
            vars.insert(kVictimOrder, "1");
        }
        if (p.hold == Hold::Step) {
            vars.insert(kVictimStop, QString("%1:%2").arg(kKilledReceipt).arg(p.step));
        }
        victim.start(vars);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(victim.waitLine(QString("await %1").arg(kKilledReceipt)))
            << victim.output().toStdString();
        ASSERT_TRUE(victim.lines().contains("issued 1"));
        const qint64 before = lastRequestId();
        switch (p.hold) {
        case Hold::Step:
            victim.go();
            ASSERT_TRUE(victim.waitLine("halt")) << victim.output().toStdString();
            break;
        case Hold::Save:
            // Each line written makes the transaction wait far longer than any test runs.
            exec("CREATE TRIGGER slow_save AFTER INSERT ON invoices_content BEGIN "
                 "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                 "SELECT x + 1 FROM c WHERE x < 10000000000) SELECT x FROM c); END");
            victim.go();
            ASSERT_TRUE(victim.waitLine(QString("step %1 numberTaken").arg(kKilledReceipt)))
                << victim.output().toStdString();
            ASSERT_TRUE(testloop::runUntil([] { return writeLocked(); }, 60000));
            break;
        case Hold::ConfirmStore:
            // Recording the confirmation takes far longer than any test runs; after the
            // authority's answer it is the register's only write.
            exec("CREATE TRIGGER slow_confirm AFTER INSERT ON invoices_events WHEN "
                 "NEW.event_type IN ('confirm', 'confirm_delay') BEGIN "
                 "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                 "SELECT x + 1 FROM c WHERE x < 10000000000) SELECT x FROM c); END");
            victim.go();
            ASSERT_TRUE(simHandled("invoice_furs_confirm", before))
                << victim.output().toStdString();
            ASSERT_TRUE(testloop::runUntil([] { return writeLocked(); }, 60000));
            break;
        case Hold::Confirmation:
            m_sim->fault("invoice_furs_confirm", "delay", "600000");
            victim.go();
            ASSERT_TRUE(simHandled("invoice_furs_confirm", before))
                << victim.output().toStdString();
            break;
        case Hold::Print:
            setSinkMode("stall");
            victim.go();
            ASSERT_TRUE(testloop::runUntil(
                [&] { return m_sink->summary(2).contains("status=stalled"); }, 60000))
                << victim.output().toStdString();
            break;
        case Hold::Push:
            m_sim->fault("set_data", "delay", "600000");
            victim.go();
            ASSERT_TRUE(simHandled("set_data", before)) << victim.output().toStdString();
            break;
        case Hold::Reconfirmation: {
            m_sim->fault("invoice_furs_confirm", "data_error");
            victim.go();
            ASSERT_TRUE(victim.waitLine(QString("confirm_error %1").arg(kKilledReceipt)))
                << victim.output().toStdString();
            const qint64 refused = lastRequestId();
            m_sim->fault("invoice_furs_confirm", "delay", "600000");
            victim.go();
            ASSERT_TRUE(simHandled("invoice_furs_confirm", refused))
                << victim.output().toStdString();
            break;
        }
        }
        victim.kill();
        if (p.hold == Hold::Save) {
            exec("DROP TRIGGER slow_save");
        }
        if (p.hold == Hold::ConfirmStore) {
            exec("DROP TRIGGER slow_confirm");
        }
        if (p.hold == Hold::Reconfirmation) {
            // The background synchronisation submitted it, not the checkout.
            EXPECT_TRUE(victim.lines().contains(
                QString("step %1 invoicePrintContinue").arg(kKilledReceipt)));
        }
        EXPECT_FALSE(victim.lines().contains(QString("issued %1").arg(kKilledReceipt)))
            << "killed too late: " << victim.output().toStdString();
    }

    // The register started again, its back office out of mind: it issues one more receipt
    // first, by its own numbers alone, then its background synchronisation runs.
    void restart(const KillPoint& p)
    {
        m_sim->admin("/admin/faults/clear");
        setSinkMode("normal");
        Victim victim;
        QMap<QString, QString> vars{{kVictimReceipts, "1"}};
        if (p.fromOrders) {
            vars.insert(kVictimOrder, "3");
        }
        victim.start(vars);
        ASSERT_FALSE(HasFatalFailure());
        victim.finish();
        EXPECT_TRUE(victim.lines().contains("issued 1")) << victim.output().toStdString();
    }

    // Every invoice whole and once, here and at the back office, numbered 1 to n, confirmed.
    void expectConsistent(int count)
    {
        // This process's view of the settings is from before the victims ran.
        Settings::_init();
        EventRecorder rec(Sync::dispatcher(), {"syncComplete", "syncError", "syncAuthError"});
        Sync::_exec({"invoices"});
        const auto e = rec.waitFor({"syncComplete", "syncError", "syncAuthError"}, 60000);
        ASSERT_TRUE(e && e->type() == "syncComplete");
        testloop::runUntil([] { return !Sync::_syncInProgress(); }, 5000);

        const QVariantList heads = rows("SELECT * FROM invoices ORDER BY doc_number, id");
        ASSERT_EQ(heads.size(), count);
        EXPECT_EQ(Settings::integer(SettingsKeys::doc_last_number), count + 1);
        QStringList eors;
        for (int i = 0; i < heads.size(); ++i) {
            const QVariantMap h = heads[i].toMap();
            const QVariantMap id{{"id", h.value("id")}};
            SCOPED_TRACE("invoice " + h.value("id").toString().toStdString());
            EXPECT_EQ(h.value("doc_number").toLongLong(), i + 1);
            EXPECT_EQ(h.value("furs").toInt(), 1);
            EXPECT_EQ(h.value("furs_confirmed").toInt(), 1);
            EXPECT_FALSE(h.value("furs_eor").toString().isEmpty());
            EXPECT_EQ(h.value("synced").toInt(), 1);
            eors << h.value("furs_eor").toString();

            const QVariantList lines =
                rows("SELECT total_price FROM invoices_content WHERE invoice_id = :id", id);
            const QVariantList pays =
                rows("SELECT amount_total FROM invoices_payments WHERE invoice_id = :id", id);
            ASSERT_EQ(lines.size(), 2);
            ASSERT_EQ(pays.size(), 1);
            EXPECT_NEAR(lines[0].toMap().value("total_price").toDouble() +
                            lines[1].toMap().value("total_price").toDouble(),
                        pays[0].toMap().value("amount_total").toDouble(), 1e-9);
            EXPECT_EQ(value("SELECT COUNT(*) FROM invoices_events WHERE invoice_id = :id AND "
                            "event_type = 'create'",
                            id)
                          .toInt(),
                      1);
            EXPECT_EQ(value("SELECT COUNT(*) FROM invoices_events WHERE invoice_id = :id AND "
                            "event_type IN ('confirm', 'confirm_delay')",
                            id)
                          .toInt(),
                      1)
                << "its confirmation is recorded once";

            // At the back office: one record of it, under the id it acknowledged here, whose
            // last copy carries the confirmation.
            const QVariantList recs = m_sim->rows(
                QString("SELECT remote_id, row_json FROM records WHERE record_set = 'invoices' "
                        "AND local_id = %1")
                    .arg(h.value("id").toLongLong()));
            ASSERT_EQ(recs.size(), 1);
            EXPECT_EQ(recs[0].toMap().value("remote_id").toLongLong(),
                      h.value("synced_remote_id").toLongLong());
            const QVariantMap pushed =
                QJsonDocument::fromJson(recs[0].toMap().value("row_json").toString().toUtf8())
                    .object()
                    .toVariantMap();
            EXPECT_EQ(pushed.value("doc_number").toLongLong(), i + 1);
            EXPECT_EQ(pushed.value("furs_eor").toString(), h.value("furs_eor").toString());
            EXPECT_EQ(pushed.value("content").toList().size(), 2);
            EXPECT_EQ(pushed.value("payments").toList().size(), 1);
        }
        EXPECT_EQ(m_sim->rows("SELECT id FROM records WHERE record_set = 'invoices'").size(),
                  count);
        // The authority issued one identifier per invoice, and those are the ones stored.
        QStringList issued;
        for (const QVariant& v : m_sim->rows("SELECT DISTINCT eor FROM fiscal_requests WHERE "
                                             "eor <> '' ORDER BY eor")) {
            issued << v.toMap().value("eor").toString();
        }
        eors.sort();
        EXPECT_EQ(issued, eors);
        EXPECT_EQ(value("SELECT COUNT(*) FROM invoices_events WHERE synced = 0").toInt(), 0);
        EXPECT_EQ(m_sim->rows("SELECT id FROM records WHERE record_set = 'invoices_events'").size(),
                  value("SELECT COUNT(*) FROM invoices_events").toInt());
    }
};

TEST_P(CheckoutKillTest, RestartedRegisterHasEveryInvoiceOnceNumberedAndConfirmed)
{
    const KillPoint& p = GetParam();
    killAt(p);
    ASSERT_FALSE(HasFatalFailure());
    restart(p);
    ASSERT_FALSE(HasFatalFailure());
    // The receipt before the kill, the killed one where it was stored, the one after restart.
    expectConsistent(1 + (p.stored ? 1 : 0) + 1);
    if (p.fromOrders) {
        // An order whose invoice is issued is closed, or it would be issued a second time.
        QStringList active;
        for (const QVariant& v : rows("SELECT id FROM orders WHERE active = 1 ORDER BY id")) {
            active << v.toMap().value("id").toString();
        }
        EXPECT_EQ(active.join(","), p.stored ? "4" : "2,4");
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CheckoutKillTest, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& point) {
                             return std::string(point.param.name);
                         });

} // namespace
