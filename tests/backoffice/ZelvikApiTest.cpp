#include "ZelvikApiFixture.h"

#include "support/LoopTurns.h"
#include "support/WarningLog.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const QStringList kApiEvents = {"complete", "error", "authError", "checkConnectionOK",
                                "checkConnectionError"};

class ZelvikApiTest : public ZelvikApiFixture
{
protected:
    void SetUp() override
    {
        freshSettings();
        ASSERT_NO_FATAL_FAILURE(startSim());
        ZelvikAPI::_init(QStringLiteral("si"));
    }

    // Sets a fault switch of the simulator for `action`.
    void fault(const QString& action, const QString& kind, const QString& param = {},
               int times = -1)
    {
        m_sim->fault(action, kind, param, times);
    }
};

TEST_F(ZelvikApiTest, SignInSendsQueryKeysFormAndUserAgent)
{
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                    BackofficeSim::demoCode()));
    EXPECT_TRUE(ZelvikAPI::_isInProgress());
    EXPECT_FALSE(ZelvikAPI::_loged_in());
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->type(), "complete");
    EXPECT_EQ(e->params().value("status").toInt(), 1);
    EXPECT_TRUE(ZelvikAPI::_loged_in());
    EXPECT_FALSE(ZelvikAPI::_isInProgress());
    EXPECT_FALSE(ZelvikAPI::_sess().isEmpty());

    const QList<QVariantMap> reqs = m_sim->requests();
    ASSERT_EQ(reqs.size(), 1);
    const QVariantMap& r = reqs.first();
    EXPECT_EQ(r.value("method"), "POST");
    EXPECT_EQ(r.value("action"), "connect");
    // Keys in their order; no session is held before the first reply.
    const QString query = r.value("query").toString();
    EXPECT_TRUE(
        QRegularExpression("^action=connect&mode=json&lang=si&f=\\d{13}$").match(query).hasMatch())
        << query.toStdString();
    const QVariantMap fields = r.value("fields").toMap();
    EXPECT_EQ(fields.value("user"), BackofficeSim::demoUser());
    EXPECT_EQ(fields.value("code"), BackofficeSim::demoCode());
    EXPECT_EQ(fields.value("device_id"), ZelvikAPI::_deviceID());
    EXPECT_EQ(fields.value("app_ver"), Settings::_appVer());
    ASSERT_TRUE(r.contains("user_agent"));
    EXPECT_EQ(r.value("user_agent"), "Zelvik POS v" + Settings::_appVer());
    // On the wire too the query holds the keys only; the password travels in the body.
    ASSERT_TRUE(r.contains("raw_query"));
    const QString raw = r.value("raw_query").toString();
    EXPECT_TRUE(
        QRegularExpression("^action=connect&mode=json&lang=si&f=\\d{13}$").match(raw).hasMatch())
        << raw.toStdString();
    EXPECT_FALSE(raw.contains(BackofficeSim::demoPassword())) << raw.toStdString();

    // The next request carries the session it was given, and the action its two fields.
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees", {{"device_id", "forged"}}));
    ASSERT_TRUE(waitOutcome(rec));
    const QVariantMap action = m_sim->requests().last();
    EXPECT_EQ(action.value("sess"), ZelvikAPI::_sess());
    EXPECT_TRUE(QRegularExpression("^action=get_employees&sess=[^&]+&mode=json&lang=si&f=\\d+$")
                    .match(action.value("query").toString())
                    .hasMatch())
        << action.value("query").toString().toStdString();
    EXPECT_EQ(action.value("fields").toMap().value("device_id"), ZelvikAPI::_deviceID());
    EXPECT_EQ(action.value("fields").toMap().value("device_code"), BackofficeSim::demoCode());
    EXPECT_EQ(action.value("user_agent"), "Zelvik POS v" + Settings::_appVer());
}

// The text of a reply is read beside the UI thread: between the last bytes arriving and the
// answer, the UI thread keeps its turns (it would have none, were the text scanned at once),
// and the answer is what it was, for a reply kept as text and for one made into records.
TEST_F(ZelvikApiTest, TheReplyIsReadWhileTheUiThreadKeepsTurning)
{
    ASSERT_TRUE(connectDemo());
    for (const bool raw : {true, false}) {
        EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
        LoopTurns turns;
        int turnsAtLastBytes = -1;
        int turnsAtAnswer = -1;
        int key = 0;
        ZelvikAPI::addEventListener("progress", &key, [&](const CustomEvent& e) {
            if (e.params().value("bytes_loaded") == e.params().value("bytes_total")) {
                turnsAtLastBytes = turns.count();
            }
        });
        ZelvikAPI::addEventListener("complete", &key,
                                    [&](const CustomEvent&) { turnsAtAnswer = turns.count(); });
        ASSERT_TRUE(ZelvikAPI::_call_action("get_articles", {}, raw));
        const auto e = waitOutcome(rec);
        ZelvikAPI::removeAllListeners(&key);
        ASSERT_TRUE(e && e->type() == "complete") << raw;
        ASSERT_GE(turnsAtLastBytes, 0) << raw;
        EXPECT_GT(turnsAtAnswer, turnsAtLastBytes) << "raw " << raw;
        const QVariant data = e->params().value("data");
        if (raw) {
            ASSERT_EQ(data.typeId(), QMetaType::QByteArray);
            EXPECT_TRUE(data.toByteArray().startsWith('{'));
        } else {
            EXPECT_EQ(data.toMap().value("arts").toList().size(), 41);
        }
    }
}

TEST_F(ZelvikApiTest, ValuesArePercentEncoded)
{
    ASSERT_TRUE(connectDemo());
    // Characters that would end or split a value if they were sent as they are.
    const QString tricky = QString::fromUtf8("a&b=c+d %41#e/č?é");
    ZelvikAPI::_setLang(tricky);
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_partners", {{"last_sync", tricky}}));
    ASSERT_TRUE(waitOutcome(rec));
    const QVariantMap r = m_sim->requests().last();
    EXPECT_EQ(r.value("action"), "get_partners");
    EXPECT_EQ(r.value("fields").toMap().value("last_sync"), tricky);
    // The simulator logs the decoded query: the whole value is there, "%41" not turned into "A".
    EXPECT_TRUE(r.value("query").toString().contains("&lang=" + tricky + "&f="))
        << r.value("query").toString().toStdString();

    // As it went over the wire: the value stays one value between its neighbours, every
    // character that would split or end it is percent-encoded (a space not as "+", which the
    // service would keep as a plus), and the letters go as UTF-8 bytes.
    const QString raw = r.value("raw_query").toString();
    const auto m = QRegularExpression("^action=get_partners&sess=[^&]+&mode=json&lang=([^&#]*)"
                                      "&f=\\d+$")
                       .match(raw);
    ASSERT_TRUE(m.hasMatch()) << raw.toStdString();
    const QString lang = m.captured(1).toUpper();
    for (const char* encoded : {"%26", "%3D", "%2B", "%20", "%2541", "%23", "%C4%8D", "%C3%A9"}) {
        EXPECT_TRUE(lang.contains(QLatin1String(encoded)))
            << encoded << " in " << raw.toStdString();
    }
    EXPECT_FALSE(lang.contains(' ') || lang.contains('+')) << raw.toStdString();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(m.captured(1).toLatin1())), tricky);
}

TEST_F(ZelvikApiTest, ASecondRequestIsRefusedWhileTheCheckRunsBeside)
{
    ASSERT_TRUE(connectDemo());
    fault("get_employees", "delay", "1500");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    EXPECT_FALSE(ZelvikAPI::_call_action("get_positions"));
    EXPECT_FALSE(ZelvikAPI::_connect("u", "p", "c"));
    EXPECT_FALSE(ZelvikAPI::_register("a", "b", "c"));
    EXPECT_FALSE(ZelvikAPI::_activate("a", "b", "c"));
    EXPECT_FALSE(ZelvikAPI::_disconnect());

    ZelvikAPI::_check_connection();
    ASSERT_TRUE(rec.waitFor({"checkConnectionOK", "checkConnectionError"}));
    EXPECT_EQ(rec.types(), QStringList({"checkConnectionOK"}));
    EXPECT_TRUE(ZelvikAPI::_isInProgress());
    EXPECT_FALSE(ZelvikAPI::_call_action("get_positions"));

    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"checkConnectionOK", "complete"}));
    QStringList actions = m_sim->actions();
    actions.sort();
    EXPECT_EQ(actions, QStringList({"check_connection", "connect", "get_employees"}));
    QVariantMap check;
    for (const QVariantMap& r : m_sim->requests()) {
        if (r.value("action") == "check_connection") {
            check = r;
        }
    }
    EXPECT_EQ(check.value("method"), "GET");
    EXPECT_TRUE(QRegularExpression("^action=check_connection&sess=[^&]+&f=\\d+$")
                    .match(check.value("query").toString())
                    .hasMatch());
    // Once the outcome is out, the client takes requests again.
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_call_action("get_positions"));
    waitOutcome(rec);
}

TEST_F(ZelvikApiTest, AnExpiredSessionSignsInAgainAndReplaysTheActionOnce)
{
    ASSERT_TRUE(connectDemo());
    m_sim->admin("/admin/expire");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees", {{"x", "1"}}));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"complete"}));
    EXPECT_EQ(e->params().value("status").toInt(), 1);
    EXPECT_TRUE(ZelvikAPI::_loged_in());
    EXPECT_EQ(m_sim->actions(),
              QStringList({"connect", "get_employees", "connect", "get_employees"}));
    const QList<QVariantMap> reqs = m_sim->requests();
    EXPECT_EQ(reqs.at(3).value("fields").toMap().value("x"), "1");
    EXPECT_EQ(reqs.at(2).value("fields").toMap().value("user"), BackofficeSim::demoUser());
}

TEST_F(ZelvikApiTest, TheAutomaticSignInUsesTheStoredCredentials)
{
    BackofficeSim::storeDemoAccount();
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    // Never signed in during this run: the first action is refused as expired.
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "complete");
    EXPECT_EQ(m_sim->actions(), QStringList({"get_employees", "connect", "get_employees"}));
    // An accepted automatic sign-in leaves the signed-in flag as it was.
    EXPECT_FALSE(ZelvikAPI::_loged_in());
}

TEST_F(ZelvikApiTest, ASecondExpiryOfTheReplayedActionEndsAsAuthError)
{
    ASSERT_TRUE(connectDemo());
    fault("get_employees", "expired");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"authError"}));
    EXPECT_EQ(e->params().value("error").toInt(), 1);
    EXPECT_FALSE(ZelvikAPI::_loged_in());
    testloop::runUntilIdle();
    EXPECT_EQ(m_sim->actions(),
              QStringList({"connect", "get_employees", "connect", "get_employees"}));
}

TEST_F(ZelvikApiTest, SignInAcceptedAtTheThirdAttempt)
{
    ASSERT_TRUE(connectDemo());
    m_sim->admin("/admin/expire");
    fault("connect", "refuse", {}, 2);
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"complete"}));
    EXPECT_EQ(m_sim->actions(), QStringList({"connect", "get_employees", "connect", "connect",
                                             "connect", "get_employees"}));
}

TEST_F(ZelvikApiTest, FiveRefusedSignInsEndAsAuthErrorWithoutReplay)
{
    ASSERT_TRUE(connectDemo());
    m_sim->admin("/admin/expire");
    fault("connect", "refuse", "7");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"authError"}));
    // The envelope is the fifth sign-in's reply.
    EXPECT_EQ(e->params().value("status").toInt(), 0);
    EXPECT_EQ(e->params().value("error").toInt(), 7);
    EXPECT_FALSE(ZelvikAPI::_loged_in());
    EXPECT_EQ(m_sim->actions(), QStringList({"connect", "get_employees", "connect", "connect",
                                             "connect", "connect", "connect"}));
}

TEST_F(ZelvikApiTest, DisconnectSignsOutAndForgetsUserAndPassword)
{
    ASSERT_TRUE(connectDemo());
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_disconnect());
    auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"complete"}));
    EXPECT_EQ(e->params().value("status").toInt(), 1);
    const QVariantMap r = m_sim->requests().last();
    EXPECT_EQ(r.value("method"), "POST");
    EXPECT_EQ(r.value("action"), "disconnect");
    EXPECT_TRUE(r.value("fields").toMap().isEmpty()) << r.value("fields").toString().toStdString();

    // Signed out, an action starts the automatic sign-in; it has only the code left to offer.
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"authError"}));
    const QList<QVariantMap> reqs = m_sim->requests();
    ASSERT_EQ(reqs.size(), 8);
    const QVariantMap signIn = reqs.at(3).value("fields").toMap();
    EXPECT_EQ(reqs.at(3).value("action"), "connect");
    EXPECT_EQ(signIn.value("user"), "");
    EXPECT_EQ(signIn.value("code"), BackofficeSim::demoCode());
}

TEST_F(ZelvikApiTest, RefusalsOfSignInActionAndRegistration)
{
    fault("connect", "refuse");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ASSERT_TRUE(ZelvikAPI::_connect(BackofficeSim::demoUser(), "wrong", BackofficeSim::demoCode()));
    auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "authError");

    // A refused action other than an expiry is an authError at once, without a sign-in.
    fault("get_positions", "refuse", "3");
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_call_action("get_positions"));
    e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"authError"}));
    EXPECT_EQ(e->params().value("error").toInt(), 3);

    // Registration and activation hand every reply to the caller.
    fault("register", "refuse");
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_register("Ana", "Kavarna", "ana@example.test"));
    e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "complete");
    EXPECT_EQ(e->params().value("status").toInt(), 0);
    fault("activate", "refuse");
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_activate(BackofficeSim::demoUser(), "wrong", "X"));
    e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "complete");
    EXPECT_EQ(m_sim->requests().last().value("fields").toMap().value("device_os"),
              QSysInfo::prettyProductName());
    EXPECT_EQ(m_sim->actions(), QStringList({"connect", "get_positions", "register", "activate"}));
    const QVariantMap reg = m_sim->requests().at(2).value("fields").toMap();
    EXPECT_EQ(reg.value("user_email"), "ana@example.test");
    EXPECT_EQ(reg.value("device_id"), ZelvikAPI::_deviceID());
}

TEST_F(ZelvikApiTest, NonJsonRepliesAreErrorsAndFiveInARowStopTheClient)
{
    ASSERT_TRUE(connectDemo());
    fault("get_employees", "not_json");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    for (int i = 0; i < 5; ++i) {
        rec.clear();
        ASSERT_TRUE(ZelvikAPI::_call_action("get_employees")) << i;
        const auto e = waitOutcome(rec);
        ASSERT_TRUE(e);
        EXPECT_EQ(rec.types(), QStringList({"error"}));
        EXPECT_EQ(e->params().value("status").toInt(), 1);
        EXPECT_EQ(e->params().value("msg"), "Data received in unknown format!");
    }
    EXPECT_FALSE(ZelvikAPI::_call_action("get_positions"));
    EXPECT_FALSE(ZelvikAPI::_connect("u", "p", "c"));
    rec.clear();
    ZelvikAPI::_check_connection();
    ASSERT_TRUE(rec.waitFor({"checkConnectionOK", "checkConnectionError"}));
    EXPECT_EQ(rec.types(), QStringList({"checkConnectionOK"}));
    // The stop lasts until restart, even though the check cleared the count.
    EXPECT_FALSE(ZelvikAPI::_call_action("get_positions"));
}

TEST_F(ZelvikApiTest, ADroppedConnectionGivesTwoErrorEvents)
{
    ASSERT_TRUE(connectDemo());
    fault("get_employees", "drop");
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    QStringList seenBusy;
    ZelvikAPI::addEventListener("error", this, [&](const CustomEvent&) {
        seenBusy << (ZelvikAPI::_isInProgress() ? "busy" : "idle");
    });
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    ASSERT_TRUE(testloop::runUntil([&] { return rec.count("error") == 2; }, 15000));
    ZelvikAPI::removeAllListeners(this);
    ASSERT_EQ(rec.types(), QStringList({"error", "error"}));
    EXPECT_EQ(rec.events().at(0).params(), QVariantMap({{"status", 2}, {"msg", "IO Error"}}));
    const QString msg = rec.events().at(1).params().value("msg").toString();
    EXPECT_EQ(rec.events().at(1).params().size(), 1);
    EXPECT_TRUE(msg.startsWith("Loading URL " + m_sim->url() + "?action=get_employees&"))
        << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(" failed!"));
    EXPECT_EQ(seenBusy, QStringList({"idle", "idle"}));
}

TEST_F(ZelvikApiTest, AnUntrustedCertificateIsATransportFailure)
{
    Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kCaFileKey), QString());
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ZelvikAPI::_check_connection();
    ASSERT_TRUE(rec.waitFor({"checkConnectionOK", "checkConnectionError"}, 15000));
    EXPECT_EQ(rec.types(), QStringList({"checkConnectionError"}));
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                    BackofficeSim::demoCode()));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->params().value("status").toInt(), 2);
    // Nothing reached the service.
    EXPECT_TRUE(m_sim->actions().isEmpty());
}

TEST_F(ZelvikApiTest, TheCommandLinePointsTheRegisterElsewhere)
{
    BackofficeAddress::applyArguments({"zelvik-pos", "--data-dir", "x", "--backoffice-url",
                                       "https://127.0.0.1:9/zelvik-pos/",
                                       "--backoffice-ca=/tmp/ca.pem"});
    EXPECT_EQ(Settings::text(BackofficeAddress::kUrlKey), "https://127.0.0.1:9/zelvik-pos/");
    EXPECT_EQ(Settings::text(BackofficeAddress::kCaFileKey), "/tmp/ca.pem");
    EXPECT_EQ(BackofficeAddress::baseUrl().port(), 9);
}

TEST_F(ZelvikApiTest, AnAddressWithoutTlsIsNeverUsed)
{
    // A plain listener where the setting points: the sign-in must not reach it in clear.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        while (QTcpSocket* s = plain.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s,
                             [&received, s] { received += s->readAll(); });
        }
    });
    Settings::_writeLocalSettings(
        QLatin1String(BackofficeAddress::kUrlKey),
        QStringLiteral("http://127.0.0.1:%1/zelvik-pos/").arg(plain.serverPort()));
    EXPECT_TRUE(BackofficeAddress::baseUrl().isEmpty());

    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    ZelvikAPI::_check_connection();
    ASSERT_TRUE(rec.waitFor({"checkConnectionOK", "checkConnectionError"}, 15000));
    EXPECT_EQ(rec.types(), QStringList({"checkConnectionError"}));
    rec.clear();
    ASSERT_TRUE(ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                    BackofficeSim::demoCode()));
    const auto e = waitOutcome(rec);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"error", "error"}));
    EXPECT_EQ(e->params().value("status").toInt(), 2);
    testloop::runUntilIdle();
    EXPECT_TRUE(received.isEmpty()) << received.toStdString();
    EXPECT_TRUE(m_sim->actions().isEmpty());
}

TEST_F(ZelvikApiTest, ARefusedAddressIsLoggedOnceWithoutItsUserPart)
{
    WarningLog log;
    Settings::_writeLocalSettings(
        QLatin1String(BackofficeAddress::kUrlKey),
        QStringLiteral("http://kasa:tajno-geslo@127.0.0.1:9/zelvik-pos/?pass=tajno2"));
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    for (int i = 0; i < 3; ++i) {
        rec.clear();
        ZelvikAPI::_check_connection();
        ASSERT_TRUE(rec.waitFor({"checkConnectionOK", "checkConnectionError"}, 15000));
        ASSERT_TRUE(ZelvikAPI::_connect("u", "p", "C"));
        ASSERT_TRUE(waitOutcome(rec));
    }
    const QStringList warnings = log.lines();
    const QStringList refusals = warnings.filter("must be https");
    ASSERT_EQ(refusals.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(refusals.first().contains("http://127.0.0.1:9")) << refusals.first().toStdString();
    for (const QString& w : warnings) {
        EXPECT_FALSE(w.contains("kasa") || w.contains("tajno")) << w.toStdString();
    }
    EXPECT_TRUE(m_sim->actions().isEmpty());
}

TEST_F(ZelvikApiTest, TheDefaultAddressIsLoopback)
{
    Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kUrlKey), QString());
    const QUrl url = BackofficeAddress::baseUrl();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "127.0.0.1");
    EXPECT_EQ(url.path(), "/zelvik-pos/");
}

} // namespace
