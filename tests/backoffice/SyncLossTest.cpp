#include "SyncFixture.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

const char* const kVictimDir = "ZELVIK_SYNC_VICTIM";
const char* const kVictimKill = "ZELVIK_SYNC_VICTIM_KILL";

const QStringList kVictimTypes = {"partners", "deposits"};

// Ends this process as a power cut would: no destructor, no flush.
void killSoon(int ms)
{
    std::thread([ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::kill(::getpid(), SIGKILL);
    }).detach();
}

// The program the loss tests kill: this test binary, run again with the victim's data
// directory in the environment, synchronises that directory and is killed at the point named.
TEST(SyncVictim, Run)
{
    const QString dir = qEnvironmentVariable(kVictimDir);
    if (dir.isEmpty()) {
        GTEST_SKIP() << "started by the loss tests only";
    }
    const QString point = qEnvironmentVariable(kVictimKill);
    AppPaths::setDataDir(dir);
    Settings::_init();
    LangPack::_loadLangPack("en");
    ZelvikAPI::_init("en");
    Sync::_init();
    int key = 0;
    if (point == "in_flight") {
        Sync::addEventListener("syncStatus", &key, [](const CustomEvent& e) {
            if (e.params().value("text") == "Syncing Partners...") {
                killSoon(1000);
            }
        });
    } else if (point == "marking") {
        // Heard before the synchroniser hears it: the marking starts right after.
        ZelvikAPI::addEventListener("complete", &key, [](const CustomEvent& e) {
            if (e.params().value("data").toMap().contains("partners")) {
                killSoon(300);
            }
        });
    } else if (point == "unanswered") {
        Sync::addEventListener("syncError", &key,
                               [](const CustomEvent&) { ::kill(::getpid(), SIGKILL); });
    }
    const int run = Sync::_exec(kVictimTypes);
    bool done = false;
    for (const char* type : {"syncComplete", "syncError", "syncAuthError"}) {
        Sync::addEventListener(type, &done, [&done, run](const CustomEvent& e) {
            done = done || e.params().value("run").toInt() == run;
        });
    }
    ASSERT_TRUE(testloop::runUntil([&] { return done; }, 60000));
}

class SyncLossTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        Settings::_writeLocalSettings("partners", "1");
        Settings::_writeLocalSettings("cash_deposit", "1");
        Settings::_writeLocalSettings("partners_cat_id", "3");
        exec("INSERT INTO partners (title, city) VALUES ('Prvi d.o.o.', 'Kranj'), "
             "('Drugi s.p.', 'Ptuj')");
        exec("INSERT INTO deposits (amount, note) VALUES (10, 'a'), (20, 'b'), (30, 'c')");
    }

    // Runs the victim to its end or its kill; whether it was killed.
    bool runVictim(const QString& point)
    {
        QProcess victim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kVictimDir, AppPaths::dataDir());
        env.insert(kVictimKill, point);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZELVIK_SECRET_STORE", "file");
        victim.setProcessEnvironment(env);
        victim.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=SyncVictim.Run", "--gtest_also_run_disabled_tests"});
        EXPECT_TRUE(victim.waitForFinished(90000));
        return victim.exitStatus() == QProcess::CrashExit;
    }

    // A fresh run of this process on the same directory completes, and the back office holds
    // every row once under the id it marked here.
    void expectCleanAfterFreshRun()
    {
        clearFaults();
        Settings::_init();
        ZelvikAPI::_init("en");
        const Run r = sync(kVictimTypes);
        ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
        EXPECT_EQ(count("partners", "synced = 0"), 0);
        EXPECT_EQ(count("deposits", "synced = 0"), 0);
        // Five partners of the back office and our two, on both sides.
        EXPECT_EQ(count("partners"), 7);
        EXPECT_EQ(m_sim->rows("SELECT id FROM partners").size(), 7);
        for (const QString& set : {QString("partners"), QString("deposits")}) {
            const QVariantList local =
                rows(QString("SELECT id, synced_remote_id FROM %1 WHERE synced_remote_id > 0 "
                             "AND id <= 3 ORDER BY id")
                         .arg(set));
            const QList<QVariantMap> recs = records(set);
            ASSERT_EQ(recs.size(), set == "partners" ? 2 : 3) << set.toStdString();
            for (const QVariantMap& rec : recs) {
                EXPECT_GE(rec.value("received_count").toInt(), 1);
            }
            if (set == "deposits") {
                for (int i = 0; i < recs.size(); ++i) {
                    EXPECT_EQ(recs[i].value("remote_id").toLongLong(),
                              local[i].toMap().value("synced_remote_id").toLongLong());
                }
            }
        }
    }

    int partnerCount(const QString& title)
    {
        return m_sim->rows(QString("SELECT id FROM partners WHERE row_json LIKE '%%1%'").arg(title))
            .size();
    }
};

TEST_F(SyncLossTest, KilledWhileTheRequestIsInFlight)
{
    fault("set_data", "delay", "4000");
    EXPECT_TRUE(runVictim("in_flight"));
    // The back office stores the rows after its delay, though nobody reads the answer.
    testloop::runUntil([&] { return !pushed("partners").isEmpty(); }, 10000);
    EXPECT_EQ(count("partners", "synced = 0"), 2);
    expectCleanAfterFreshRun();
    EXPECT_EQ(partnerCount("Prvi d.o.o."), 1);
    for (const QVariantMap& rec : records("partners")) {
        EXPECT_EQ(rec.value("received_count").toInt(), 2);
    }
}

TEST_F(SyncLossTest, KilledAfterTheBackOfficeStoredTheRowsUnanswered)
{
    fault("set_data", "drop_after");
    EXPECT_TRUE(runVictim("unanswered"));
    EXPECT_EQ(count("partners", "synced = 0"), 2);
    ASSERT_FALSE(pushed("partners").isEmpty());
    expectCleanAfterFreshRun();
    EXPECT_EQ(partnerCount("Drugi s.p."), 1);
    for (const QVariantMap& rec : records("partners")) {
        EXPECT_GE(rec.value("received_count").toInt(), 2);
    }
}

TEST_F(SyncLossTest, KilledDuringTheMarking)
{
    // Marking each row takes long enough for the kill to land inside the write.
    exec("CREATE TRIGGER slow_marking AFTER UPDATE OF synced ON partners BEGIN "
         "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
         "WHERE x < 3000000) SELECT x FROM c); END");
    EXPECT_TRUE(runVictim("marking"));
    exec("DROP TRIGGER slow_marking");
    // One reply's markings are one transaction: none of them stayed.
    EXPECT_EQ(count("partners", "synced = 0"), 2);
    EXPECT_EQ(count("partners", "sync_key <> ''"), 0);
    expectCleanAfterFreshRun();
    EXPECT_EQ(partnerCount("Prvi d.o.o."), 1);
    EXPECT_EQ(partnerCount("Drugi s.p."), 1);
}

TEST_F(SyncLossTest, DroppedConnectionsWithAndWithoutACount)
{
    struct Case
    {
        const char* fault;
        int times;
        bool victimCompletes;
        int partnerReceived; // after the fresh run; 0: not checked exactly
    };
    // A single drop is met by Qt's own resend; a permanent one fails the run.
    const QList<Case> cases = {{"drop", 1, true, 1},
                               {"drop", -1, false, 1},
                               {"drop_after", 1, true, 2},
                               {"drop_after", -1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.times > 0 ? "*1" : ""));
        TearDown();
        SetUp();
        fault("set_data", c.fault, {}, c.times);
        EXPECT_FALSE(runVictim("none"));
        EXPECT_EQ(count("partners", "synced = 0"), c.victimCompletes ? 0 : 2);
        expectCleanAfterFreshRun();
        for (const QVariantMap& rec : records("partners")) {
            if (c.partnerReceived > 0) {
                EXPECT_EQ(rec.value("received_count").toInt(), c.partnerReceived);
            } else {
                EXPECT_GE(rec.value("received_count").toInt(), 2);
            }
        }
        EXPECT_EQ(partnerCount("Prvi d.o.o."), 1);
    }
}

} // namespace
