/*
 * Feeds sync runs with replies written out in the tests, to pin how partners and settings are
 * stored when fields are absent, unreadable or of mixed JSON types. The set-up starts the usual
 * fixture and then points the register at the scripted peer. A run uses up one queued reply for
 * the connection check, one for the sign-in if it is not signed in yet, and one for each type
 * pulled here, so a test queues them in that order before it calls `sync()`.
 */
#include "ScriptedPeer.h"
#include "SyncFixture.h"

#include "backoffice/ZelvikAPI.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "platform/Clock.h"

namespace {

// Replies the simulator never gives, from a scripted peer with the simulator's certificate.
class SyncScriptedTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it makes `m_sim`, whose data folder the peer needs. The
        // address is written afterwards so that it replaces the simulator's.
        SyncFixture::SetUp();
        ASSERT_TRUE(m_peer.listen(m_sim->dataDir()));
        Settings::_writeLocalSettings("backoffice_url", m_peer.url());
        // The connection check and the sign-in.
        m_peer.script({R"({"status":1,"sess":"scripted-session-1"})", R"({"status":1})"});
    }
    ScriptedPeer m_peer;
};

TEST_F(SyncScriptedTest, APartnerWithoutAKeyUpdatesOnlyTheOneKnownByItsId)
{
    Settings::_writeLocalSettings("partners", "1");
    // The row has an empty `sync_key` and can be found only by its remote id. The reply carries no
    // fax, so a fax that survives tells an update from a replacement.
    exec("INSERT INTO partners (title, synced, synced_remote_id, sync_key, fax) VALUES "
         "('Old B', 1, 1002, '', '01 222')");
    // Three outcomes in one reply: 1001 has neither a key nor a known id and is skipped, 1002
    // updates the row above, and 1003 has a key and is inserted.
    m_peer.script({R"({"status":1,"data":[
        {"id":1001,"title":"Unknown","sync_last_change":"2026-03-01 10:00:00"},
        {"id":1002,"title":"New B","discount":"5.5","sync_last_change":"2026-03-01 11:00:00"},
        {"id":1003,"title":"C","sync_key":"k3","sync_last_change":"2026-03-01 09:00:00"}]})"});
    const Run r = sync({"partners"});
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    EXPECT_EQ(
        value("SELECT group_concat(title, ',') FROM (SELECT title FROM partners ORDER BY id)"),
        "New B,C");
    EXPECT_EQ(value("SELECT fax FROM partners WHERE synced_remote_id = 1002"), "01 222");
    EXPECT_EQ(value("SELECT discount FROM partners WHERE synced_remote_id = 1002").toDouble(), 5.5);
    // The stored time is one second before the newest change time in the reply: 11:00:00 of row
    // 1002 gives 10:59:59, although that row is not the last.
    EXPECT_EQ(Settings::text("last_sync_partners"), "2026-03-01 10:59:59");
}

TEST_F(SyncScriptedTest, APullWithoutAReadableChangeTimeTakesTheDevicesTime)
{
    Settings::_writeLocalSettings("partners", "1");
    struct Case
    {
        const char* name;
        QByteArray rows;
        // Empty: the device's time at the end of the pull.
        QString window;
    };
    const QList<Case> cases = {
        {"no change time", R"([{"id":1,"title":"A","sync_key":"a"}])", {}},
        {"unreadable change times",
         R"([{"id":2,"title":"B","sync_key":"b","sync_last_change":"soon"},
             {"id":3,"title":"C","sync_key":"c","sync_last_change":""}])",
         {}},
        {"empty list", "[]", {}},
        {"one readable among them",
         R"([{"id":4,"title":"D","sync_key":"d","sync_last_change":"later"},
             {"id":5,"title":"E","sync_key":"e","sync_last_change":"2026-03-02 08:00:00"}])",
         "2026-03-02 07:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An old time that no case expects, so a pull that left the setting alone would fail.
        Settings::_writeLocalSettings("last_sync_partners", "2026-01-01 00:00:00");
        // `SetUp()` queued the check and the sign-in for the first case. Later cases are signed in
        // already and need a reply for the check only; a surplus one would be taken for the
        // partners.
        if (ZelvikAPI::_loged_in()) {
            m_peer.script({R"({"status":1})"});
        }
        m_peer.script({R"({"status":1,"data":)" + c.rows + "}"});
        // The time taken at the end of the pull is known only to lie between these two readings,
        // so the stored text is compared with both.
        const QString before = FormatHelper::_getNow(true);
        const Run r = sync({"partners"});
        const QString after = FormatHelper::_getNow(true);
        ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
        const QString window = Settings::text("last_sync_partners");
        if (c.window.isEmpty()) {
            EXPECT_GE(window.toStdString(), before.toStdString());
            EXPECT_LE(window.toStdString(), after.toStdString());
        } else {
            EXPECT_EQ(window, c.window);
        }
    }
    // Rows of earlier cases stay in the table. All five keys show that a row is stored even if its
    // change time cannot be read.
    EXPECT_EQ(value("SELECT group_concat(sync_key, ',') FROM partners"), "a,b,c,d,e");
}

TEST_F(SyncScriptedTest, SettingsValuesAreStoredAsText)
{
    const QByteArray year = QByteArray::number(Clock::now().date().year());
    m_peer.script({R"({"status":1,"data":{"fyear":)" + year + R"(,"req_app_version":1,
        "device_title":null,"partners":true,"positions":false,"amount_min":1e5,
        "history_limit":0.5,"doc_last_number":"12","doc_format":1,"doc_prefix":"K1",
        "company_data":{"title":"Podjetje"},"bu_data":{},"payment_types":[],"schedule_data":[]}})"});
    // Gives the empty "payment_types" list something to clear, so the count of 0 at the end means
    // that the table was emptied.
    exec("INSERT INTO payment_types (id, title) VALUES (1, 'Gotovina')");
    Settings::_writeLocalSettings("device_title", "before");
    const Run r = sync({"settings"});
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    // The null must overwrite "before" with an empty value; the fallback text appears because
    // nothing is left to return.
    EXPECT_EQ(Settings::text("device_title", "<empty>"), "<empty>");
    EXPECT_EQ(Settings::text("partners"), "1");
    EXPECT_EQ(Settings::text("positions"), "0");
    EXPECT_EQ(Settings::text("amount_min"), "100000");
    EXPECT_EQ(Settings::text("history_limit"), "0.5");
    EXPECT_EQ(Settings::text("doc_format"), "1");
    EXPECT_EQ(Settings::text("doc_last_number"), "12");
    EXPECT_EQ(Settings::text("company_title"), "Podjetje");
    EXPECT_EQ(count("payment_types"), 0);
}

TEST_F(SyncScriptedTest, ASettingsReplyLackingARequiredPartWritesNothing)
{
    // Unlike the reply in the test above, this one has no "schedule_data". The title it does carry
    // must not be stored, so a reply is judged as a whole before its first value is written.
    m_peer.script({R"({"status":1,"data":{"fyear":2026,"device_title":"new",
        "company_data":{},"bu_data":{},"payment_types":[]}})"});
    Settings::_writeLocalSettings("device_title", "before");
    const Run r = sync({"settings"});
    EXPECT_EQ(r.finalType(), "syncError");
    EXPECT_EQ(r.error(), 2);
    EXPECT_EQ(Settings::text("device_title"), "before");
}

} // namespace
