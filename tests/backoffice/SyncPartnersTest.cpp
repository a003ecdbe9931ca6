/*
 * Synchronises partners with a simulated back office and checks the local table, the requests and
 * the stored window after each run. A run first pushes the local rows with synced = 0, then pulls
 * what changed since last_sync_partners and merges it into the table. The window moves only once
 * that merge has succeeded. Several tests read requests().last() as the pull, which relies on the
 * pull being the last request of a run.
 */
#include "SyncFixture.h"

#include "backoffice/Sync/SyncPartners.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"

namespace {

class SyncPartnersTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        Settings::_writeLocalSettings("partners", "1");
        Settings::_writeLocalSettings("partners_cat_id", "3");
    }
};

TEST_F(SyncPartnersTest, ACreatedPartnerIsPushedKeyedAndUpdatedByTheSamePull)
{
    exec("INSERT INTO partners (title, city, fax, notes) VALUES ('Nova Trgovina d.o.o.', "
         "'Celje', '03 111 222', 'local note')");
    const Run r = sync({"partners"});
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    // The first two statuses are skipped; the next two show the push coming before the pull.
    EXPECT_EQ(r.texts().mid(2, 2), (QStringList{"Syncing Partners...", "Updating Partners..."}));
    EXPECT_EQ(r.text2s().last(), "Done successfully!");

    const QList<QVariantMap> sent = pushed("partners");
    ASSERT_EQ(sent.size(), 1);
    const QVariantMap row = sent[0].value("row").toMap();
    EXPECT_EQ(row.value("sync_key"), "");
    EXPECT_EQ(row.value("cat_id").toInt(), 3);
    EXPECT_EQ(row.value("title"), "Nova Trgovina d.o.o.");

    // Five partners of the back office and ours, once.
    EXPECT_EQ(count("partners"), 6);
    EXPECT_EQ(count("partners", "title = 'Nova Trgovina d.o.o.'"), 1);
    // The table was empty at the insert, so our partner has id 1 and must keep it: the pull
    // returns the same partner, and the merge has to find this row instead of inserting a second
    // one.
    const QVariantMap ours = rows("SELECT * FROM partners WHERE id = 1").value(0).toMap();
    EXPECT_EQ(ours.value("synced").toInt(), 1);
    EXPECT_EQ(ours.value("sync_key").toString().size(), 32);
    EXPECT_EQ(ours.value("fax"), "03 111 222");
    EXPECT_EQ(ours.value("notes"), "local note");
    EXPECT_GT(ours.value("synced_remote_id").toLongLong(), 0);
    EXPECT_EQ(ours.value("code").toString().left(1), "K");

    // The window starts a second before the back office's latest change.
    const QString latest = value("SELECT MAX(sync_last_change) FROM partners").toString();
    EXPECT_EQ(Settings::text("last_sync_partners"),
              QDateTime::fromString(latest, "yyyy-MM-dd HH:mm:ss")
                  .addSecs(-1)
                  .toString("yyyy-MM-dd HH:mm:ss"));

    // Nothing changed here: no push; the repeated window changes nothing.
    const int pushes = setDataRequests();
    ASSERT_EQ(sync({"partners"}).finalType(), "syncComplete");
    EXPECT_EQ(setDataRequests(), pushes);
    EXPECT_EQ(count("partners"), 6);
    // The request carried the window stored before this run, whereas the setting is read after it.
    // They agree because the partner with the latest change comes again and leads to the same
    // window.
    const QVariantMap lastPull = m_sim->requests().last().value("fields").toMap();
    EXPECT_EQ(lastPull.value("last_sync"), Settings::text("last_sync_partners"));
}

TEST_F(SyncPartnersTest, AnEditedPartnerIsSentWithItsKeyAndNotDuplicated)
{
    ASSERT_EQ(sync({"partners"}).finalType(), "syncComplete");
    EXPECT_EQ(sync({"partners"}).finalType(), "syncComplete");
    ASSERT_EQ(count("partners"), 5);
    // Raw SQL has to clear synced itself, as a row left at 1 is not pushed.
    exec("UPDATE partners SET city = 'Koper', synced = 0 WHERE id = 2");
    const QString key = value("SELECT sync_key FROM partners WHERE id = 2").toString();
    ASSERT_EQ(sync({"partners"}).finalType(), "syncComplete");
    EXPECT_EQ(count("partners"), 5);
    EXPECT_EQ(value("SELECT city FROM partners WHERE id = 2"), "Koper");
    EXPECT_EQ(value("SELECT sync_key FROM partners WHERE id = 2"), key);
    EXPECT_EQ(pushed("partners").value(0).value("row").toMap().value("sync_key"), key);
}

TEST_F(SyncPartnersTest, AFailedMergeWritesNothingAndKeepsTheWindow)
{
    // The trigger refuses each insert, so the reply arrives but its merge fails in the database.
    exec("CREATE TRIGGER refuse_partner BEFORE INSERT ON partners "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const Run r = sync({"partners"});
    EXPECT_EQ(r.finalType(), "syncError");
    EXPECT_EQ(r.error(), 2);
    EXPECT_EQ(count("partners"), 0);
    // Had the window moved, the next pull would leave out the partners refused here. An empty
    // setting goes out as the zero date checked below, so the last run gets all five.
    EXPECT_EQ(Settings::text("last_sync_partners"), "");
    EXPECT_EQ(m_sim->requests().last().value("fields").toMap().value("last_sync"),
              "0000-00-00 00:00:00");
    exec("DROP TRIGGER refuse_partner");
    EXPECT_EQ(sync({"partners"}).finalType(), "syncComplete");
    EXPECT_EQ(count("partners"), 5);
}

// A pull that names no change time moves the window to the device's time, so the next pull
// does not ask for the same span again.
TEST_F(SyncPartnersTest, AnEmptyPullMovesTheWindowToTheDevicesTime)
{
    // The back office answers only changes after the window: none. The window lies ahead of
    // every clock here, so the device's time is told apart from a window left in place.
    const QString latest = QStringLiteral("2999-01-01 00:00:00");
    Settings::_writeLocalSettings("last_sync_partners", latest);
    // The two readings enclose the run, so any second in between passes, while a window left in
    // 2999 does not.
    const QString before = FormatHelper::_getNow(true);
    const Run r = sync({"partners"});
    const QString after = FormatHelper::_getNow(true);
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    ASSERT_EQ(m_sim->requests().last().value("fields").toMap().value("last_sync"), latest);
    const QString window = Settings::text("last_sync_partners");
    EXPECT_GE(window.toStdString(), before.toStdString());
    EXPECT_LE(window.toStdString(), after.toStdString());
    EXPECT_EQ(count("partners"), 0);
}

TEST_F(SyncPartnersTest, TheWindowIsTheLatestChangeLessASecond)
{
    // 10:00:00 is the latest readable time and gives 09:59:59; the unreadable text and the row
    // without the field are passed over. Midnight alone steps back into the previous day and
    // month.
    const QVariantList reply = {QVariantMap{{"sync_last_change", "2026-03-01 10:00:00"}},
                                QVariantMap{{"sync_last_change", "2026-03-01 00:00:00"}},
                                QVariantMap{{"sync_last_change", "garbage"}}, QVariantMap{}};
    EXPECT_EQ(SyncPartners::nextLastSync(reply), "2026-03-01 09:59:59");
    EXPECT_EQ(SyncPartners::nextLastSync({reply[1]}), "2026-02-28 23:59:59");
    EXPECT_EQ(SyncPartners::nextLastSync({}), "");
}

} // namespace
