// The simulator's transport and sign-in: TLS under its own CA, the session the register keeps,
// sign-in with real credential checks, expiry, activation and registration.
#include "BackofficeSim.h"
#include "support/EventLoop.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

// Each test builds its own fixture and so its own simulator process, which is why sign-ins, code
// bindings and registered accounts from one test are not seen by the next.
class BackofficeSession : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test sends requests to a
    // simulator that did not start.
    void SetUp() override { ASSERT_TRUE(sim.started()) << qPrintable(sim.startError()); }
    BackofficeSim sim;
};

} // namespace

TEST_F(BackofficeSession, ReadyLineNamesAddressAndCaThatVerifiesTheServer)
{
    // The pattern asks for a numeric port and an absolute CA path without spaces, in one line from
    // start to end.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^backoffice-sim listening https://127\\.0\\.0\\.1:\\d+/zelvik-pos/ ca=/\\S+$"))
            .match(sim.readyLine())
            .hasMatch())
        << qPrintable(sim.readyLine());
    EXPECT_TRUE(QFileInfo(sim.caFile()).isAbsolute());
    // The data directory is the fixture's own temporary one, passed as "--data", so this CA
    // belongs to the process under test.
    EXPECT_TRUE(sim.caFile().startsWith(sim.dataDir()));
    const auto ca = QSslCertificate::fromPath(sim.caFile());
    // fromPath() gives an empty list for a missing or unreadable file, so this also catches a CA
    // that was not written.
    ASSERT_EQ(ca.size(), 1);

    // Verified under the CA, for the address and for the host name.
    const Reply r = sim.checkConnection();
    EXPECT_EQ(r.error, QNetworkReply::NoError);
    EXPECT_TRUE(r.sslErrors.isEmpty());
    // checkConnection() builds its URL from base(), which uses the address, so the host name needs
    // a URL of its own on the same port.
    QUrl byName(
        QStringLiteral("https://localhost:%1/zelvik-pos/?action=check_connection").arg(sim.port()));
    const Reply named = sim.get(byName, sim.trusting());
    EXPECT_EQ(named.error, QNetworkReply::NoError);
    EXPECT_EQ(named.status(), 1);

    // Without the CA the certificate is not trusted.
    QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
    // An empty list replaces the system's CAs, so the result does not depend on what the machine
    // trusts.
    plain.setCaCertificates({});
    const Reply untrusted = sim.get(sim.base(), plain);
    // run() records TLS errors but does not ignore them, so the handshake fails and the errors
    // stay readable in the reply.
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_FALSE(untrusted.sslErrors.isEmpty());
}

// The first request goes out without an id. The client stores the one it is given and sends it
// back as "sess"; the later checks read the id from each reply, not from the client's stored copy.
TEST_F(BackofficeSession, FirstReplyFixesTheSessionAndEveryReplyRepeatsIt)
{
    const Reply first = sim.checkConnection();
    ASSERT_EQ(first.status(), 1);
    const QString sess = first.json.value(QStringLiteral("sess")).toString();
    ASSERT_FALSE(sess.isEmpty());
    EXPECT_EQ(sim.signIn().json.value(QStringLiteral("sess")).toString(), sess);
    EXPECT_EQ(
        sim.action(QStringLiteral("get_employees")).json.value(QStringLiteral("sess")).toString(),
        sess);
}

// Error 1 is the answer for a session that is not signed in. It is checked before any sign-in, and
// again for a second session while the first is still signed in.
TEST_F(BackofficeSession, ActionsNeedASignedInSession)
{
    const Reply before = sim.action(QStringLiteral("get_articles"));
    EXPECT_EQ(before.status(), 0);
    EXPECT_EQ(before.errorCode(), 1);
    EXPECT_FALSE(before.json.contains(QStringLiteral("data")));

    const Reply in = sim.signIn();
    ASSERT_EQ(in.status(), 1);
    EXPECT_EQ(sim.action(QStringLiteral("get_articles")).status(), 1);

    // Another session (another process of the register) is not signed in by this one.
    const QString mine = sim.sess();
    // With no stored id the next action is sent without "sess", so the simulator sees a new
    // client. The old id is saved first, because run() may store another one in its place.
    sim.setSess(QString());
    const Reply other = sim.action(QStringLiteral("get_articles"));
    EXPECT_EQ(other.status(), 0);
    EXPECT_EQ(other.errorCode(), 1);
    EXPECT_NE(other.json.value(QStringLiteral("sess")).toString(), mine);
}

// The rows run in order against one simulator and one session. The sixth signs in and ties the
// code to kDevice, so the seventh, with the same user, password and code, is refused for its other
// device. Moving the seventh row ahead of the sixth would change its result.
TEST_F(BackofficeSession, SignInChecksPasswordCodeAndDevice)
{
    struct Case
    {
        // Printed when a row fails, to tell which one it was.
        const char* name;
        QString user, pass, code, device;
        int status;
    };
    const QString otherDevice(64, QLatin1Char('x'));
    const Case cases[] = {
        {"wrong password", kUser, QStringLiteral("demo2"), kCode, kDevice, 0},
        {"unknown user", QStringLiteral("nobody@zelvik.example"), kPass, kCode, kDevice, 0},
        {"empty password", kUser, QString(), kCode, kDevice, 0},
        {"wrong code", kUser, kPass, QStringLiteral("DEMO2027"), kDevice, 0},
        {"no device", kUser, kPass, kCode, QString(), 0},
        {"right, code in lower case", kUser, kPass, kCode.toLower(), kDevice, 1},
        {"the code is now this device's", kUser, kPass, kCode, otherDevice, 0},
    };
    for (const Case& c : cases) {
        const Reply r = sim.signIn(c.user, c.pass, c.code, c.device);
        // status() gives -1 when the reply has no such number, so a reply that is not JSON matches
        // neither 0 nor 1.
        EXPECT_EQ(r.status(), c.status) << c.name;
        if (c.status == 0) {
            // A refusal, never "expired": the register reports it instead of signing in again.
            EXPECT_NE(r.errorCode(), 1) << c.name;
            EXPECT_FALSE(r.json.value(QStringLiteral("msg")).toString().isEmpty()) << c.name;
        }
    }
    // A failed sign-in signs the session out.
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).errorCode(), 1);
}

// action() adds only the device fields that are absent, so each refused call here differs from the
// signed-in pair in exactly one value. The error must not be 1, which would read as a lost
// session.
TEST_F(BackofficeSession, ActionsCarryTheSignedInDeviceAndCode)
{
    ASSERT_EQ(sim.signIn().status(), 1);
    const Reply wrongCode = sim.action(QStringLiteral("get_employees"),
                                       {{QStringLiteral("device_code"), QStringLiteral("OTHER")}});
    EXPECT_EQ(wrongCode.status(), 0);
    EXPECT_NE(wrongCode.errorCode(), 1);
    const Reply wrongDevice =
        sim.action(QStringLiteral("get_employees"),
                   {{QStringLiteral("device_id"), QString(64, QLatin1Char('z'))}});
    EXPECT_EQ(wrongDevice.status(), 0);
    EXPECT_NE(wrongDevice.errorCode(), 1);
    // With the default device and code the same session still works, so the two refusals did not
    // sign it out.
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).status(), 1);
}

TEST_F(BackofficeSession, ExpiredSessionAnswersErrorOneUntilSignedInAgain)
{
    ASSERT_EQ(sim.signIn().status(), 1);
    // Only one session has been signed in on this simulator, hence a count of 1.
    const Reply expire = sim.adminPost(QStringLiteral("/admin/expire"));
    EXPECT_EQ(expire.json.value(QStringLiteral("expired")).toInt(), 1);

    const Reply r = sim.action(QStringLiteral("get_positions"));
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.errorCode(), 1);
    // The same session id is signed in again by "connect", as the register's re-sign-in does.
    const QString sess = sim.sess();
    ASSERT_EQ(sim.signIn().status(), 1);
    EXPECT_EQ(sim.sess(), sess);
    EXPECT_EQ(sim.action(QStringLiteral("get_positions")).status(), 1);

    // An action the service does not know is refused, not taken for an expired session.
    const Reply unknown = sim.action(QStringLiteral("get_weather"));
    EXPECT_EQ(unknown.status(), 0);
    EXPECT_NE(unknown.errorCode(), 1);

    // "disconnect" is sent without the device fields. Afterwards the client still sends its old
    // id, and error 1 shows that the id is no longer signed in.
    ASSERT_EQ(sim.action(QStringLiteral("disconnect"), {}, false).status(), 1);
    EXPECT_EQ(sim.action(QStringLiteral("get_positions")).errorCode(), 1);
}

// A plain TEST, because the fixture starts its simulator without extra arguments and this one
// needs a short session lifetime.
TEST(BackofficeSessionTtl, IdleSessionExpires)
{
    BackofficeSim sim({QStringLiteral("--session-ttl"), QStringLiteral("1")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
    ASSERT_EQ(sim.signIn().status(), 1);
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).status(), 1);
    // The condition is never true, so the loop runs for the full 1300 ms, longer than the lifetime
    // of 1 second. The wait starts after the last action, so the session is idle throughout.
    testloop::runUntil([] { return false; }, 1300);
    const Reply r = sim.action(QStringLiteral("get_employees"));
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.errorCode(), 1);
}

TEST_F(BackofficeSession, SessionOfAnEarlierRunIsTakenUp)
{
    // A register keeps its first session id for its whole run, also across a simulator restart.
    const QString kept = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Set before the first request, so the sign-in carries an id that this simulator did not hand
    // out.
    sim.setSess(kept);
    const Reply r = sim.signIn();
    EXPECT_EQ(r.status(), 1);
    // Read from the reply, because sim.sess() would return the preset id whatever the simulator
    // answered.
    EXPECT_EQ(r.json.value(QStringLiteral("sess")).toString(), kept);
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).status(), 1);
}

// Activation reports its result inside "data": "activated", and on refusal an "error" of 1 for the
// password or 2 for the code.
TEST_F(BackofficeSession, ActivationRefusesWrongPasswordAndCode)
{
    // The code travels as "code", so the automatic device fields are switched off; otherwise kCode
    // would be added as "device_code" beside the value under test.
    auto activate = [&](const QString& pass, const QString& code, const QString& device) {
        return sim.action(QStringLiteral("activate"),
                          {{QStringLiteral("user"), kUser},
                           {QStringLiteral("pass"), pass},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("device_id"), device},
                           {QStringLiteral("device_os"), QStringLiteral("Linux 6.1")}},
                          false);
    };
    const Reply badPass = activate(QStringLiteral("nope"), kCode, kDevice);
    // The default of true makes a missing "activated" fail the check instead of passing as a
    // refusal.
    EXPECT_EQ(badPass.dataObject().value(QStringLiteral("activated")).toBool(true), false);
    EXPECT_EQ(badPass.dataObject().value(QStringLiteral("error")).toInt(), 1);
    const Reply badCode = activate(kPass, QStringLiteral("XXXX"), kDevice);
    EXPECT_FALSE(badCode.dataObject().value(QStringLiteral("activated")).toBool(true));
    EXPECT_EQ(badCode.dataObject().value(QStringLiteral("error")).toInt(), 2);

    // Activation moves the code to the activating device; the earlier one is then refused.
    const QString second(64, QLatin1Char('s'));
    ASSERT_TRUE(
        activate(kPass, kCode, kDevice).dataObject().value(QStringLiteral("activated")).toBool());
    EXPECT_EQ(sim.signIn().status(), 1);
    // The lower-case code is accepted here too. Unlike a sign-in from a second device, which is
    // refused, an activation takes the code over, so kDevice loses access and the second device
    // gains it.
    ASSERT_TRUE(activate(kPass, kCode.toLower(), second)
                    .dataObject()
                    .value(QStringLiteral("activated"))
                    .toBool());
    EXPECT_EQ(sim.signIn().status(), 0);
    EXPECT_EQ(sim.signIn(kUser, kPass, kCode, second).status(), 1);
}

TEST_F(BackofficeSession, RegistrationCreatesAnAccountThatCanSignIn)
{
    // Only the address varies between calls. The device is kDevice, the same one that signIn()
    // uses by default below.
    auto reg = [&](const QString& email) {
        return sim.action(
            QStringLiteral("register"),
            {{QStringLiteral("user_name"), QStringLiteral("Mojca Kranjc")},
             {QStringLiteral("user_company"), QStringLiteral("Pekarna Mlinček d.o.o.")},
             {QStringLiteral("user_email"), email},
             {QStringLiteral("device_id"), kDevice}},
            false);
    };
    const Reply r = reg(QStringLiteral("mojca@mlincek.example"));
    ASSERT_EQ(r.status(), 1);
    const QJsonObject d = r.dataObject();
    ASSERT_TRUE(d.value(QStringLiteral("registered")).toBool());
    const QString user = d.value(QStringLiteral("username")).toString();
    const QString pass = d.value(QStringLiteral("password")).toString();
    const QString code = d.value(QStringLiteral("activation_code")).toString();
    EXPECT_EQ(user, QStringLiteral("mojca@mlincek.example"));
    EXPECT_FALSE(pass.isEmpty());
    EXPECT_FALSE(code.isEmpty());

    // The register stores the code in upper case and signs in without an activation.
    ASSERT_EQ(sim.signIn(user, pass, code.toUpper()).status(), 1);
    // The new account's code has to be given explicitly, since action() would otherwise add kCode,
    // which belongs to the demo account. The title in the reply shows that the company name was
    // stored at registration.
    const Reply settings = sim.action(QStringLiteral("get_settings"),
                                      {{QStringLiteral("device_code"), code.toUpper()}});
    EXPECT_EQ(settings.dataObject()
                  .value(QStringLiteral("company_data"))
                  .toObject()
                  .value(QStringLiteral("title"))
                  .toString(),
              QStringLiteral("Pekarna Mlinček d.o.o."));

    // Each refusal says what was wrong.
    struct Refusal
    {
        QString name;
        QString company;
        QString email;
        QString msg;
    };
    const QString name = QStringLiteral("Mojca Kranjc");
    const QString company = QStringLiteral("Pekarna Mlinček d.o.o.");
    // Each row has one fault. The first repeats the address registered above, the second uses the
    // demo account's. The last two use a free, well-formed address so that only the name or the
    // company can be refused, and a company of a single space counts as empty.
    const Refusal refusals[] = {
        {name, company, QStringLiteral("mojca@mlincek.example"),
         QStringLiteral("Elektronski naslov je že v uporabi")},
        {name, company, kUser, QStringLiteral("Elektronski naslov je že v uporabi")},
        {name, company, QStringLiteral("not-an-address"),
         QStringLiteral("Elektronski naslov ni veljaven")},
        {QString(), company, QStringLiteral("nova@mlincek.example"),
         QStringLiteral("Vpišite ime in priimek")},
        {name, QStringLiteral(" "), QStringLiteral("nova@mlincek.example"),
         QStringLiteral("Vpišite naziv podjetja")},
    };
    for (const Refusal& c : refusals) {
        const QJsonObject refused = sim.action(QStringLiteral("register"),
                                               {{QStringLiteral("user_name"), c.name},
                                                {QStringLiteral("user_company"), c.company},
                                                {QStringLiteral("user_email"), c.email},
                                                {QStringLiteral("device_id"), kDevice}},
                                               false)
                                        .dataObject();
        // A missing "registered" reads as true and fails, so only an explicit false counts as a
        // refusal.
        EXPECT_FALSE(refused.value(QStringLiteral("registered")).toBool(true)) << qPrintable(c.msg);
        EXPECT_EQ(refused.value(QStringLiteral("msg")).toString(), c.msg);
    }
}

// The two refusals sit at different levels: an unknown action fails the whole reply with a numeric
// error, while an unknown step of a known action is reported inside "data" with a text code.
// Signing in first keeps error 1 out of the way.
TEST_F(BackofficeSession, UnknownActionsAndStepsAreRefusedInSlovene)
{
    ASSERT_EQ(sim.signIn().status(), 1);
    const Reply unknown = sim.action(QStringLiteral("get_everything"));
    EXPECT_EQ(unknown.status(), 0);
    EXPECT_EQ(unknown.errorCode(), 99);
    EXPECT_EQ(unknown.json.value(QStringLiteral("msg")).toString(),
              QStringLiteral("Neznano dejanje"));
    // The "action" field goes in the form body and names the step; the "action" in the URL is
    // "moneta".
    const QJsonObject step =
        sim.action(QStringLiteral("moneta"), {{QStringLiteral("action"), QStringLiteral("pay")},
                                              {QStringLiteral("data"), QStringLiteral("{}")}})
            .dataObject();
    EXPECT_EQ(step.value(QStringLiteral("error_code")).toString(), QStringLiteral("M400"));
    EXPECT_EQ(step.value(QStringLiteral("error_msg")).toString(), QStringLiteral("Neznan korak"));
}

TEST_F(BackofficeSession, PasswordsAreNotKeptInTheRequestLog)
{
    sim.signIn();
    const Reply log = sim.adminGet(QStringLiteral("/admin/requests?action=connect"));
    const QJsonArray rows = log.json.value(QStringLiteral("requests")).toArray();
    // The simulator is new and signIn() sends one "connect", so exactly one row matches the
    // filter.
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject fields = rows.at(0).toObject().value(QStringLiteral("fields")).toObject();
    // The user name stays readable, which shows that the form fields were logged and that the
    // password check below does not pass on an empty row.
    EXPECT_EQ(fields.value(QStringLiteral("user")).toString(), kUser);
    EXPECT_NE(fields.value(QStringLiteral("pass")).toString(), kPass);
}
