// Fault switches, set at start or at run time, as the register meets them.
#include "BackofficeSim.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

// Gives each test a fresh, signed-in simulator, so a switch that a test leaves on ends with that
// test.
class BackofficeFault : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
        ASSERT_EQ(sim.signIn().status(), 1);
    }
    // Sets or clears a switch on the running simulator and returns whether it was accepted; a
    // reply without ok counts as refused. The query is appended as it is, so it must already be in
    // URL form. Callers assert the result, since a switch that was not taken would make the checks
    // after it meaningless.
    bool setFault(const QString& query)
    {
        return sim.adminPost(QStringLiteral("/admin/fault?") + query)
            .json.value(QStringLiteral("ok"))
            .toBool();
    }
    BackofficeSim sim;
};

} // namespace

// Runs each row through the same cycle: set the switch, see its effect twice, see another action
// unaffected, clear the switch and see a normal reply again.
TEST_F(BackofficeFault, EachSwitchChangesTheReplyOfItsActionOnly)
{
    struct Case
    {
        const char* fault;
        const char* action;
        // Called for both the first and the repeated request, so it must hold for each reply and
        // may not depend on how many came before.
        std::function<void(const Reply&)> expect;
    };
    const Case cases[] = {
        {"not_json", "get_articles",
         [](const Reply& r) {
             // Delivered fine, but the body is a page, not a JSON object.
             EXPECT_EQ(r.error, QNetworkReply::NoError);
             EXPECT_EQ(r.http, 200);
             EXPECT_FALSE(r.isJson);
             EXPECT_FALSE(r.body.isEmpty());
         }},
        {"drop", "get_employees",
         [](const Reply& r) {
             // The connection is lost before any answer, so the client sees a network error and no
             // body, unlike the refusals below, which arrive as proper JSON.
             EXPECT_NE(r.error, QNetworkReply::NoError);
             EXPECT_TRUE(r.body.isEmpty());
         }},
        {"refuse", "get_positions",
         [](const Reply& r) {
             EXPECT_EQ(r.status(), 0);
             // Error code 1 is the one the expired switch gives for a lost session. A plain
             // refusal must use another code and still carry a session key, so that the two can be
             // told apart.
             EXPECT_NE(r.errorCode(), 1);
             EXPECT_FALSE(r.json.value(QStringLiteral("sess")).toString().isEmpty());
         }},
        {"expired", "get_partners",
         [](const Reply& r) {
             EXPECT_EQ(r.status(), 0);
             EXPECT_EQ(r.errorCode(), 1);
         }},
        {"no_data", "get_print_templates",
         [](const Reply& r) {
             EXPECT_EQ(r.status(), 1);
             EXPECT_FALSE(r.json.contains(QStringLiteral("data")));
         }},
        {"fyear0", "get_settings",
         [](const Reply& r) {
             // The -1 default separates a year that is sent as 0 from one that is missing; the
             // rest of the settings must still be there.
             EXPECT_EQ(r.dataObject().value(QStringLiteral("fyear")).toInt(-1), 0);
             EXPECT_TRUE(r.dataObject().contains(QStringLiteral("company_data")));
         }},
        {"new_version", "get_settings",
         [](const Reply& r) {
             EXPECT_GT(
                 r.dataObject().value(QStringLiteral("req_app_version")).toString().toDouble(),
                 1.0);
         }},
        {"refuse", "check_connection", [](const Reply& r) { EXPECT_EQ(r.status(), 0); }},
    };
    for (const Case& c : cases) {
        // Each row starts with a new session, so what the row before it did to the session does
        // not matter.
        ASSERT_EQ(sim.signIn().status(), 1);
        ASSERT_TRUE(setFault(QStringLiteral("action=%1&fault=%2")
                                 .arg(QString::fromLatin1(c.action), QString::fromLatin1(c.fault))))
            << c.fault;
        const QString action = QString::fromLatin1(c.action);
        // The checks sit in shared lambdas, so this names the row in any failure message.
        SCOPED_TRACE(std::string(c.fault) + " on " + c.action);
        // The connection check has a call of its own. All other rows use the same fields; invoice
        // is there for get_print_templates, which answers only the kinds it is asked for.
        const Reply r =
            action == QLatin1String("check_connection")
                ? sim.checkConnection()
                : sim.action(action, {{QStringLiteral("invoice"), QStringLiteral("1")}});
        c.expect(r);
        // The switch stays on until it is cleared, and touches no other action.
        const Reply again =
            action == QLatin1String("check_connection")
                ? sim.checkConnection()
                : sim.action(action, {{QStringLiteral("invoice"), QStringLiteral("1")}});
        c.expect(again);
        // The expired switch has just ended the session, and without a new sign-in the other
        // action would fail for that reason and not because of the switch.
        ASSERT_EQ(sim.signIn().status(), 1);
        // The action used for comparison must differ from the one under test, so get_positions
        // steps in when get_employees itself has the fault.
        EXPECT_EQ(sim.action(QStringLiteral("get_employees") == action
                                 ? QStringLiteral("get_positions")
                                 : QStringLiteral("get_employees"))
                      .status(),
                  1);
        ASSERT_TRUE(setFault(QStringLiteral("action=%1&fault=none").arg(action)));
        const Reply cleared =
            action == QLatin1String("check_connection")
                ? sim.checkConnection()
                : sim.action(action, {{QStringLiteral("invoice"), QStringLiteral("1")}});
        EXPECT_EQ(cleared.status(), 1);
        EXPECT_TRUE(cleared.json.contains(QStringLiteral("data")));
    }
}

// The param of not_json sets the HTTP status. The switch is set again in each round without
// clearing it, so the new value must take the place of the old one.
TEST_F(BackofficeFault, NotJsonPageCarriesTheStatusItWasSetTo)
{
    for (const int status : {200, 500, 502, 503}) {
        ASSERT_TRUE(
            setFault(QStringLiteral("action=get_articles&fault=not_json&param=%1").arg(status)));
        const Reply r = sim.action(QStringLiteral("get_articles"));
        EXPECT_EQ(r.http, status);
        EXPECT_FALSE(r.isJson);
        // The title must begin with the same code as the HTTP status, and the loop below makes
        // sure that the page names none of the other three. For 502 that means no 200, 500 or 503
        // anywhere in the body.
        EXPECT_TRUE(r.body.contains("<title>" + QByteArray::number(status) + ' '))
            << r.body.toStdString();
        for (const int other : {200, 500, 502, 503}) {
            if (other != status) {
                EXPECT_FALSE(r.body.contains(QByteArray::number(other))) << status;
            }
        }
    }
}

TEST_F(BackofficeFault, ExpiredSwitchReallySignsTheSessionOut)
{
    // Limited to one request, so the switch is used up by the next line. The errors after that can
    // come only from the session, and get_articles works again after the sign-in.
    ASSERT_TRUE(setFault(QStringLiteral("action=get_articles&fault=expired&times=1")));
    EXPECT_EQ(sim.action(QStringLiteral("get_articles")).errorCode(), 1);
    // The session is signed out for every action until the register signs in again.
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).errorCode(), 1);
    ASSERT_EQ(sim.signIn().status(), 1);
    EXPECT_EQ(sim.action(QStringLiteral("get_articles")).status(), 1);
}

// With times=2 the first two requests are refused and the third succeeds. A used-up switch must
// also vanish from the list of faults, not stay there with a count of zero.
TEST_F(BackofficeFault, CountedSwitchAppliesToTheNextRequestsOnly)
{
    ASSERT_TRUE(setFault(QStringLiteral("action=get_employees&fault=refuse&times=2")));
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).status(), 0);
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).status(), 0);
    EXPECT_EQ(sim.action(QStringLiteral("get_employees")).status(), 1);
    EXPECT_TRUE(sim.adminGet(QStringLiteral("/admin/faults"))
                    .json.value(QStringLiteral("faults"))
                    .toArray()
                    .isEmpty());
    // An unknown fault name is turned down when it is set, so a typing mistake in a test cannot
    // pass as a fault without effect.
    EXPECT_FALSE(setFault(QStringLiteral("action=get_employees&fault=explode")));
}

TEST_F(BackofficeFault, DelayAnswersLate)
{
    // Asks for a delay of 700 and checks for at least 650, which leaves a margin for coarse
    // timers. The same limit then serves as the upper bound for the undelayed call.
    ASSERT_TRUE(setFault(QStringLiteral("action=get_positions&fault=delay&param=700")));
    const Reply slow = sim.action(QStringLiteral("get_positions"));
    EXPECT_EQ(slow.status(), 1);
    EXPECT_GE(slow.elapsedMs, 650);
    // Only that action waits; the connection check answers at once.
    EXPECT_LT(sim.checkConnection().elapsedMs, 650);
}

TEST_F(BackofficeFault, DroppedAfterHandlingThePushIsStoredButNotAnswered)
{
    const QJsonObject payload{
        {QStringLiteral("deposits"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("amount"), 10}}}}};
    // Set without a count, so that a repeat sent by the network layer is lost as well. It
    // therefore has to be cleared by hand before the push that should be answered.
    ASSERT_TRUE(setFault(QStringLiteral("action=set_data&fault=drop_after")));
    // The network layer may send the request once more on a fresh connection; it is lost too.
    const Reply lost = sim.push(payload);
    EXPECT_NE(lost.error, QNetworkReply::NoError);
    ASSERT_TRUE(setFault(QStringLiteral("action=set_data&fault=none")));
    // The register sends it again; the back office knows it and answers the same id.
    const Reply again = sim.push(payload);
    ASSERT_EQ(again.status(), 1);
    EXPECT_EQ(again.dataObject().value(QStringLiteral("deposits")).toArray().size(), 1);
    // The number of requests is read from the simulator because it is not fixed: one lost push and
    // one answered push make 2, and an automatic repeat makes 3. The counts below are compared
    // with this number.
    const int requests = sim.adminGet(QStringLiteral("/admin/requests?action=set_data"))
                             .json.value(QStringLiteral("requests"))
                             .toArray()
                             .size();
    EXPECT_GE(requests, 2);
    const QJsonArray records = sim.adminGet(QStringLiteral("/admin/records?set=deposits"))
                                   .json.value(QStringLiteral("records"))
                                   .toArray();
    // However often the same deposit arrives there is one record for it; the repeats show up in
    // received_count and as separate rows in the list of pushes.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("received_count")).toInt(), requests);
    EXPECT_EQ(sim.adminGet(QStringLiteral("/admin/pushes?set=deposits"))
                  .json.value(QStringLiteral("pushes"))
                  .toArray()
                  .size(),
              requests);

    // Dropped before handling: nothing is stored.
    ASSERT_TRUE(setFault(QStringLiteral("action=set_data&fault=drop")));
    // Uses a set that was not pushed before, so an empty list proves that the dropped request left
    // nothing behind.
    const QJsonObject other{{QStringLiteral("shifts"),
                             QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                                    {QStringLiteral("datetime_end"),
                                                     QStringLiteral("2026-01-01 10:00:00")}}}}};
    EXPECT_NE(sim.push(other).error, QNetworkReply::NoError);
    EXPECT_TRUE(sim.adminGet(QStringLiteral("/admin/pushes?set=shifts"))
                    .json.value(QStringLiteral("pushes"))
                    .toArray()
                    .isEmpty());
}

// A list can be left out of the acknowledgement although its rows were received. The param names
// the one list to leave out; without it, all of them are missing and the data is empty, while the
// status is still 1.
TEST_F(BackofficeFault, MissingAcknowledgementListKeepsTheRows)
{
    const QJsonObject payload{
        {QStringLiteral("transactions"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}}}},
        {QStringLiteral("transactions_log_bankart"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 2}}}}};
    ASSERT_TRUE(setFault(
        QStringLiteral("action=set_data&fault=no_ack&param=transactions_log_bankart&times=1")));
    const QJsonObject d = sim.push(payload).dataObject();
    EXPECT_EQ(d.value(QStringLiteral("transactions")).toArray().size(), 1);
    EXPECT_FALSE(d.contains(QStringLiteral("transactions_log_bankart")));

    ASSERT_TRUE(setFault(QStringLiteral("action=set_data&fault=no_ack&times=1")));
    const Reply none = sim.push(payload);
    EXPECT_EQ(none.status(), 1);
    EXPECT_TRUE(none.dataObject().isEmpty());
    const QJsonArray rows = sim.adminGet(QStringLiteral("/admin/pushes"))
                                .json.value(QStringLiteral("pushes"))
                                .toArray();
    // Two pushes of two rows each make four stored rows. Only the transactions row of the first
    // push was acknowledged, so the sum of acked is 1.
    ASSERT_EQ(rows.size(), 4);
    int acked = 0;
    for (const QJsonValue& v : rows) {
        acked += v.toObject().value(QStringLiteral("acked")).toInt();
    }
    EXPECT_EQ(acked, 1);
}

// Shows the two start forms: a star gives the count and a colon the param. The fixture cannot be
// used, because its sign-in has to succeed at once, while here the first one is refused and only
// the second goes through.
TEST(BackofficeFaultArgs, SwitchesGivenAtStart)
{
    BackofficeSim sim({QStringLiteral("--fault"), QStringLiteral("connect=refuse*1"),
                       QStringLiteral("--fault"), QStringLiteral("get_settings=new_version:2.0")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
    EXPECT_EQ(sim.signIn().status(), 0);
    ASSERT_EQ(sim.signIn().status(), 1);
    EXPECT_EQ(sim.action(QStringLiteral("get_settings"))
                  .dataObject()
                  .value(QStringLiteral("req_app_version"))
                  .toString(),
              QStringLiteral("2.0"));
}

// A bad fault name at run time is just refused; at start it must keep the simulator from starting
// at all.
TEST(BackofficeFaultArgs, BadSwitchStopsTheStart)
{
    BackofficeSim sim({QStringLiteral("--fault"), QStringLiteral("get_articles=melt")});
    EXPECT_FALSE(sim.started());
}

// These refusals sit inside the data object and not in the status. The flags are read with a
// default of true, so a reply without the flag fails the test and does not pass as a refusal.
TEST_F(BackofficeFault, DataErrorRefusesInThePayload)
{
    ASSERT_TRUE(setFault(QStringLiteral("action=activate&fault=data_error&param=2&times=1")));
    const QJsonObject act = sim.action(QStringLiteral("activate"),
                                       {{QStringLiteral("user"), kUser},
                                        {QStringLiteral("pass"), kPass},
                                        {QStringLiteral("code"), kCode},
                                        {QStringLiteral("device_id"), kDevice}},
                                       false)
                                .dataObject();
    EXPECT_FALSE(act.value(QStringLiteral("activated")).toBool(true));
    EXPECT_EQ(act.value(QStringLiteral("error")).toInt(), 2);

    ASSERT_TRUE(setFault(QStringLiteral("action=register&fault=data_error&times=1")));
    EXPECT_FALSE(sim.action(QStringLiteral("register"),
                            {{QStringLiteral("user_name"), QStringLiteral("Ana")},
                             {QStringLiteral("user_company"), QStringLiteral("Ana s.p.")},
                             {QStringLiteral("user_email"), QStringLiteral("ana@ana.example")}},
                            false)
                     .dataObject()
                     .value(QStringLiteral("registered"))
                     .toBool(true));

    // The dotted name limits the switch to one step of moneta. It has no count, so it is still on
    // when init is called below, and the -1 default there makes sure that an error of 0 was really
    // sent.
    ASSERT_TRUE(setFault(QStringLiteral("action=moneta.void&fault=data_error")));
    const QJsonObject v =
        sim.action(QStringLiteral("moneta"),
                   {{QStringLiteral("action"), QStringLiteral("void")},
                    {QStringLiteral("data"), QStringLiteral("{\"reference_id\":\"1\"}")}})
            .dataObject();
    EXPECT_NE(v.value(QStringLiteral("error")).toInt(), 0);
    EXPECT_FALSE(v.value(QStringLiteral("error_code")).toString().isEmpty());
    // The switch of one step leaves the others alone.
    EXPECT_EQ(sim.action(QStringLiteral("moneta"),
                         {{QStringLiteral("action"), QStringLiteral("init")},
                          {QStringLiteral("data"), QStringLiteral("{\"price_total\":2.5}")}})
                  .dataObject()
                  .value(QStringLiteral("error"))
                  .toInt(-1),
              0);
}
