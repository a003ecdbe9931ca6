#include "BackofficeSim.h"
#include "ScriptedPeer.h"

#include "backoffice/ZelvikAPI.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

namespace {

const QStringList kOutcomes = {"complete", "error", "authError"};

// The client against a scripted peer that holds the simulator's certificate: requests checked
// byte for byte, and replies the simulator does not give.
class WireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        ASSERT_TRUE(m_sim.start()) << m_sim.errorText().toStdString();
        ASSERT_TRUE(m_peer.listen(m_sim.dataDir()));
        Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kUrlKey), m_peer.url());
        Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kCaFileKey), m_sim.caFile());
        Settings::_writeLocalSettings("code", "DEMO2026");
        ZelvikAPI::_init("si");
    }

    std::optional<CustomEvent> outcome(EventRecorder& rec)
    {
        const auto e = rec.waitFor(kOutcomes, 15000);
        testloop::runUntilIdle();
        return e;
    }

    TempDataDir m_dir;
    BackofficeSim m_sim;
    ScriptedPeer m_peer;
};

TEST_F(WireTest, UserAgentQueryAndFormBodyAsSent)
{
    ZelvikAPI::_setLang(QString::fromUtf8("s&l"));
    EventRecorder rec(ZelvikAPI::dispatcher(), kOutcomes);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_partners", {{"last_sync", "2026-03-14 09:30:00"},
                                                         {"note", QString::fromUtf8("a&b=c+č")}}));
    const auto e = outcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "complete");
    ASSERT_EQ(m_peer.requests.size(), 1);
    const RawRequest& r = m_peer.requests.first();

    EXPECT_EQ(r.header("user-agent"), ("Zelvik POS v" + Settings::_appVer()).toUtf8());
    EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(
        r.line().startsWith("POST /zelvik-pos/?action=get_partners&mode=json&lang=s%26l&f="))
        << r.line().toStdString();
    EXPECT_TRUE(r.line().endsWith(" HTTP/1.1")) << r.line().toStdString();

    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : r.body().split('&')) {
        fields.insert(pair.left(pair.indexOf('=')), pair.mid(pair.indexOf('=') + 1));
    }
    EXPECT_EQ(fields.value("note"), "a%26b%3Dc%2B%C4%8D");
    EXPECT_EQ(fields.value("last_sync"), "2026-03-14%2009%3A30%3A00");
    EXPECT_EQ(fields.value("device_code"), "DEMO2026");
    EXPECT_EQ(fields.value("device_id"), ZelvikAPI::_deviceID().toUtf8());
    EXPECT_EQ(fields.size(), 4);
}

TEST_F(WireTest, TheFirstSessionGivenIsKeptAndSentEncoded)
{
    m_peer.script({R"({"status":1})", R"({"status":1,"sess":"S 1&x"})",
                   R"({"status":1,"sess":"S2"})", R"({"status":1})"});
    EventRecorder rec(ZelvikAPI::dispatcher(), kOutcomes);
    for (int i = 0; i < 4; ++i) {
        rec.clear();
        ASSERT_TRUE(ZelvikAPI::_call_action("get_employees")) << i;
        ASSERT_TRUE(outcome(rec)) << i;
    }
    ASSERT_EQ(m_peer.requests.size(), 4);
    EXPECT_EQ(m_peer.requests.at(0).query("sess"), "");
    EXPECT_EQ(m_peer.requests.at(1).query("sess"), "");
    EXPECT_EQ(m_peer.requests.at(2).query("sess"), "S%201%26x");
    EXPECT_EQ(m_peer.requests.at(3).query("sess"), "S%201%26x");
    EXPECT_EQ(ZelvikAPI::_sess(), "S 1&x");
}

TEST_F(WireTest, StatusTable)
{
    struct Case
    {
        bool signIn;
        QList<QByteArray> replies;
        const char* outcome;
        int requests;
    };
    const QList<Case> cases = {
        // A sign-in is accepted only with status 1.
        {true, {R"({"status":2})"}, "authError", 1},
        {true, {R"({"status":"1"})"}, "complete", 1},
        // An action is refused only with status 0.
        {false, {R"({"status":2})"}, "complete", 1},
        // "0" and "1" as texts: expired, sign-in, replay.
        {false,
         {R"({"status":"0","error":"1"})", R"({"status":1})", R"({"status":1})"},
         "complete",
         3},
        // The automatic sign-in too is accepted only with status 1: five of status 2 end it.
        {false,
         {R"({"status":0,"error":1})", R"({"status":2})", R"({"status":2})", R"({"status":2})",
          R"({"status":2})", R"({"status":2,"n":5})"},
         "authError",
         6},
        // A JSON value that is not an object is no envelope.
        {false, {"null"}, "error", 1},
        {false, {"[1]"}, "error", 1},
        {false, {"1"}, "error", 1},
    };
    int seen = 0;
    for (const Case& c : cases) {
        ZelvikAPI::_init("si");
        m_peer.script(c.replies);
        EventRecorder rec(ZelvikAPI::dispatcher(), kOutcomes);
        ASSERT_TRUE(c.signIn ? ZelvikAPI::_connect("u", "p", "C")
                             : ZelvikAPI::_call_action("get_employees"));
        const auto e = outcome(rec);
        ASSERT_TRUE(e) << c.replies.first().toStdString();
        EXPECT_EQ(rec.types(), QStringList({c.outcome})) << c.replies.first().toStdString();
        EXPECT_EQ(m_peer.requests.size() - seen, c.requests) << c.replies.first().toStdString();
        if (c.replies.last().contains("\"n\"")) {
            // The last sign-in's reply is the one handed on.
            EXPECT_EQ(e->params().value("n").toInt(), 5);
        }
        seen = m_peer.requests.size();
    }
}

TEST_F(WireTest, ARedirectIsATransportFailureAndIsNotFollowed)
{
    // Another host with a certificate the register trusts, which would sign the register in.
    ScriptedPeer elsewhere;
    ASSERT_TRUE(elsewhere.listen(m_sim.dataDir()));
    const QByteArray target =
        QStringLiteral("https://localhost:%1/zelvik-pos/").arg(elsewhere.port()).toUtf8();
    for (const QByteArray code : {"301 Moved Permanently", "302 Found", "303 See Other",
                                  "307 Temporary Redirect", "308 Permanent Redirect"}) {
        SCOPED_TRACE(code.toStdString());
        ZelvikAPI::_init("si");
        const QByteArray body = R"({"status":1,"sess":"elsewhere1"})";
        const QByteArray redirect = "HTTP/1.1 " + code + "\r\nLocation: " + target +
                                    "?action=connect\r\nContent-Type: application/json\r\n"
                                    "Connection: close\r\nContent-Length: " +
                                    QByteArray::number(body.size()) + "\r\n\r\n" + body;
        const qsizetype before = m_peer.requests.size();
        m_peer.scriptRaw(redirect);
        m_peer.scriptRaw(redirect);

        EventRecorder rec(ZelvikAPI::dispatcher(), QStringList(kOutcomes)
                                                       << "checkConnectionOK"
                                                       << "checkConnectionError");
        ASSERT_TRUE(ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                        BackofficeSim::demoCode()));
        const auto e = outcome(rec);
        ASSERT_TRUE(e);
        EXPECT_EQ(rec.types(), QStringList({"error", "error"}));
        EXPECT_EQ(e->params().value("status").toInt(), 2);
        EXPECT_FALSE(ZelvikAPI::_loged_in());
        EXPECT_TRUE(ZelvikAPI::_sess().isEmpty());

        rec.clear();
        ZelvikAPI::_check_connection();
        ASSERT_TRUE(rec.waitFor({"checkConnectionOK", "checkConnectionError"}, 15000));
        EXPECT_EQ(rec.types(), QStringList({"checkConnectionError"}));

        testloop::runUntilIdle();
        EXPECT_EQ(m_peer.requests.size() - before, 2);
        EXPECT_TRUE(elsewhere.requests.isEmpty());
    }
}

} // namespace
