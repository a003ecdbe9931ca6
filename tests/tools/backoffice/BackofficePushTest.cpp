// "set_data": every pushed row is kept as it arrived and acknowledged with the back office's id,
// the local id and a time; rows sent again are recognised.
#include "BackofficeSim.h"

#include "support/RawSqlite.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

// Starts and signs in to a new simulator for each test, so local ids such as 1 can be used again
// in another test without being taken for rows sent before.
class BackofficePush : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
        ASSERT_EQ(sim.signIn().status(), 1);
    }

    // Reads the rows of one set as they were received, in the order the tests index them. Each
    // holds the sent object in row_json and a flag in acked, so rows that were refused an
    // acknowledgement are found here too.
    QJsonArray stored(const QString& set)
    {
        return sim.adminGet(QStringLiteral("/admin/pushes?set=") + set)
            .json.value(QStringLiteral("pushes"))
            .toArray();
    }

    BackofficeSim sim;
};

// The year goes into both doc_prefix and the issue time, so the two cannot disagree. The partner
// title mixes letters outside ASCII with &, + and quotes, which form encoding or JSON would damage
// if one step escaped them wrongly. Equal arguments give equal objects, so tests can compare what
// was stored with what they sent.
QJsonObject invoice(int id, int number, const QString& year = QStringLiteral("2026"))
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("doc_number"), number},
        {QStringLiteral("doc_prefix"), year},
        {QStringLiteral("invoice_datetime"), year + QStringLiteral("-03-14 10:11:12")},
        {QStringLiteral("price_total"), 12.5},
        {QStringLiteral("partner_title"),
         QStringLiteral("Łódzka Spółka, Čretnik & +386 \"d.o.o.\"")},
        {QStringLiteral("synced"), 0},
        {QStringLiteral("content"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                {QStringLiteral("title"), QStringLiteral("Kremna rezina")},
                                {QStringLiteral("quantity"), 2},
                                {QStringLiteral("vat"), 0.095},
                                {QStringLiteral("order_num"), 1}}}},
        {QStringLiteral("payments"), QJsonArray{}},
        {QStringLiteral("references"), QJsonArray{}},
    };
}

// In an acknowledgement "remote_id" is the register's own id and "id" the one given by the back
// office. If nothing matches, the result is an empty object whose "id" reads as 0, so callers
// check for a value above 0 before they compare ids. Local ids must be above 0 as well, because a
// missing remote_id also reads as 0.
QJsonObject byRemoteId(const QJsonArray& acks, int localId)
{
    for (const QJsonValue& v : acks) {
        if (v.toObject().value(QStringLiteral("remote_id")).toInt() == localId) {
            return v.toObject();
        }
    }
    return {};
}

} // namespace

TEST_F(BackofficePush, InvoicesAreKeptAsSentAndAcknowledged)
{
    // Local ids 7 and 8 differ from the document numbers 41 and 42, so an acknowledgement that
    // returned the number in place of the id would not be found.
    const QJsonArray sent{invoice(7, 41), invoice(8, 42)};
    const Reply r = sim.push({{QStringLiteral("invoices"), sent}});
    ASSERT_EQ(r.status(), 1);
    const QJsonArray acks = r.dataObject().value(QStringLiteral("invoices")).toArray();
    ASSERT_EQ(acks.size(), 2);
    static const QRegularExpression dt(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // Collects the given ids in a set, so two invoices that were handed the same one would leave
    // it with a single entry.
    QSet<int> serverIds;
    for (int local : {7, 8}) {
        const QJsonObject a = byRemoteId(acks, local);
        ASSERT_FALSE(a.isEmpty()) << local;
        // Ids from the back office start above 1000, well clear of the small local ids used here,
        // so the two kinds cannot be confused in a comparison.
        EXPECT_GT(a.value(QStringLiteral("id")).toInt(), 1000);
        EXPECT_TRUE(dt.match(a.value(QStringLiteral("synced_datetime")).toString()).hasMatch());
        // Only the partner test below expects a sync_key; an invoice is matched by its ids alone.
        EXPECT_FALSE(a.contains(QStringLiteral("sync_key")));
        serverIds << a.value(QStringLiteral("id")).toInt();
    }
    EXPECT_EQ(serverIds.size(), 2);

    // Stored exactly as sent, nested lists and every character included.
    const QJsonArray rows = stored(QStringLiteral("invoices"));
    ASSERT_EQ(rows.size(), 2);
    // Compared as whole objects, so a member that was dropped, added or changed in type fails,
    // including those in the nested "content" list.
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("row_json")).toObject(),
              sent.at(0).toObject());
    EXPECT_EQ(rows.at(1).toObject().value(QStringLiteral("row_json")).toObject(),
              sent.at(1).toObject());
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("acked")).toInt(), 1);

    // The next settings pull names the number after the highest one of the year.
    const QJsonObject s = sim.action(QStringLiteral("get_settings"),
                                     {{QStringLiteral("local_date"), QStringLiteral("2026-03-15")}})
                              .dataObject();
    // The pushed invoices carry numbers 41 and 42 for 2026, and the pull asks with a date in that
    // year. The answer is the next number to use, 42 + 1 = 43, although the member's name speaks
    // of the last one.
    EXPECT_EQ(s.value(QStringLiteral("doc_last_number")).toInt(), 43);
}

TEST_F(BackofficePush, ARowSentAgainKeepsItsIdAndIsCountedTwice)
{
    const Reply first = sim.push(
        {{QStringLiteral("deposits"),
          QJsonArray{QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("amount"), 20}}}}});
    // The same row with the same local id, as when a register repeats a push whose answer it did
    // not get.
    const Reply again = sim.push(
        {{QStringLiteral("deposits"),
          QJsonArray{QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("amount"), 20}}}}});
    const int id1 = byRemoteId(first.dataObject().value(QStringLiteral("deposits")).toArray(), 3)
                        .value(QStringLiteral("id"))
                        .toInt();
    const int id2 = byRemoteId(again.dataObject().value(QStringLiteral("deposits")).toArray(), 3)
                        .value(QStringLiteral("id"))
                        .toInt();
    // Without this check two missing acknowledgements would both read as 0 and pass as equal.
    EXPECT_GT(id1, 0);
    EXPECT_EQ(id1, id2);
    // Two views of the same data: the pushes list each arrival, so there are two, while the
    // records hold one deposit whose received_count has risen to 2.
    EXPECT_EQ(stored(QStringLiteral("deposits")).size(), 2);
    const QJsonArray records = sim.adminGet(QStringLiteral("/admin/records?set=deposits"))
                                   .json.value(QStringLiteral("records"))
                                   .toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("received_count")).toInt(), 2);

    // An invoice whose year of issue was corrected is a new document for the back office.
    const int a = byRemoteId(sim.push({{QStringLiteral("invoices"),
                                        QJsonArray{invoice(5, 1, QStringLiteral("2025"))}}})
                                 .dataObject()
                                 .value(QStringLiteral("invoices"))
                                 .toArray(),
                             5)
                      .value(QStringLiteral("id"))
                      .toInt();
    // Local id 5 and number 1 are the same as in the push before; only the year differs, in
    // doc_prefix and in the issue time. The back office therefore cannot tell invoices apart by
    // the local id alone.
    const int b = byRemoteId(sim.push({{QStringLiteral("invoices"), QJsonArray{invoice(5, 1)}}})
                                 .dataObject()
                                 .value(QStringLiteral("invoices"))
                                 .toArray(),
                             5)
                      .value(QStringLiteral("id"))
                      .toInt();
    // Both must be real ids first, since a missing acknowledgement reads as 0 and would count as
    // different from the other.
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
}

TEST_F(BackofficePush, EventsAreAcknowledgedOnlyForKnownInvoices)
{
    // The invoice has to be pushed before its event, because the event refers to it by the id that
    // the back office returns here.
    const int remote =
        byRemoteId(sim.push({{QStringLiteral("invoices"), QJsonArray{invoice(1, 1)}}})
                       .dataObject()
                       .value(QStringLiteral("invoices"))
                       .toArray(),
                   1)
            .value(QStringLiteral("id"))
            .toInt();
    // Stops the test if the invoice was not acknowledged, as the first event below would then
    // point to an unknown invoice as well.
    ASSERT_GT(remote, 0);
    // Event 10 names the invoice just pushed, while event 11 names an id that was never given out.
    // Both go in one push, which shows that a bad row does not hold back the good one.
    const QJsonArray events{
        QJsonObject{{QStringLiteral("id"), 10},
                    {QStringLiteral("invoice_id"), 1},
                    {QStringLiteral("invoice_remote_id"), remote},
                    {QStringLiteral("type"), QStringLiteral("create")}},
        QJsonObject{{QStringLiteral("id"), 11},
                    {QStringLiteral("invoice_id"), 2},
                    {QStringLiteral("invoice_remote_id"), 999999},
                    {QStringLiteral("type"), QStringLiteral("print")}},
    };
    const QJsonArray acks = sim.push({{QStringLiteral("invoices_events"), events}})
                                .dataObject()
                                .value(QStringLiteral("invoices_events"))
                                .toArray();
    ASSERT_EQ(acks.size(), 1);
    EXPECT_EQ(acks.at(0).toObject().value(QStringLiteral("remote_id")).toInt(), 10);
    const QJsonArray rows = stored(QStringLiteral("invoices_events"));
    // The event without a known invoice is still kept, with acked at 0. Being stored and being
    // acknowledged are separate results, and the reply lists only the second.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).toObject().value(QStringLiteral("acked")).toInt(), 0);
}

TEST_F(BackofficePush, AcknowledgementsByRecordSet)
{
    // Each request of the register: the sets it carries, the local ids sent, those acknowledged.
    struct Case
    {
        // The name is added to failure messages, since the rows share one loop and the line alone
        // would not tell them apart.
        const char* name;
        QJsonObject payload;
        // Expected answer by set: the local ids in the order they should come back. An empty list
        // means the set must appear in the reply with nothing in it, while a set left out of the
        // map must not appear at all.
        QMap<QString, QList<int>> acked;
    };
    // Takes the extra members by value, so the shared "closed" and "open" objects stay unchanged
    // when an id is added to the copy.
    auto row = [](int id, QJsonObject extra = {}) {
        extra.insert(QStringLiteral("id"), id);
        return extra;
    };
    const QJsonObject closed{
        {QStringLiteral("datetime_end"), QStringLiteral("2026-03-14 18:00:00")}};
    // An end time of zeros marks a shift that is still running. Shift 2 carries it, so the first
    // case sends 1, 2 and 3 and expects only 1 and 3 back.
    const QJsonObject open{{QStringLiteral("datetime_end"), QStringLiteral("0000-00-00 00:00:00")}};
    // The cases run in turn against one simulator and its store keeps growing, so the counts after
    // the loop cover all of them. Local id 1 is used in several sets, which works because ids
    // belong to their set.
    const Case cases[] = {
        {"closed shifts; an open one is not taken",
         {{QStringLiteral("shifts"), QJsonArray{row(1, closed), row(2, open), row(3, closed)}}},
         {{QStringLiteral("shifts"), {1, 3}}}},
        {"delivery order with lines",
         {{QStringLiteral("delivery_orders"),
           QJsonArray{row(4, {{QStringLiteral("doc_number"), 9},
                              {QStringLiteral("doc_prefix"), QStringLiteral("2026")},
                              {QStringLiteral("content"), QJsonArray{}}})}}},
         {{QStringLiteral("delivery_orders"), {4}}}},
        {"transactions with an empty log list",
         {{QStringLiteral("transactions"),
           QJsonArray{row(1, {{QStringLiteral("type"), QStringLiteral("monetaAPI")},
                              {QStringLiteral("full_data"), QJsonArray{}}})}},
          {QStringLiteral("transactions_log_bankart"), QJsonArray{}}},
         {{QStringLiteral("transactions"), {1}}, {QStringLiteral("transactions_log_bankart"), {}}}},
        {"log entries alone",
         {{QStringLiteral("transactions"), QJsonArray{}},
          {QStringLiteral("transactions_log_bankart"), QJsonArray{row(5), row(6)}}},
         {{QStringLiteral("transactions"), {}},
          {QStringLiteral("transactions_log_bankart"), {5, 6}}}},
        {"a row without an id and an unknown set are stored, not acknowledged",
         {{QStringLiteral("deposits"),
           QJsonArray{QJsonObject{{QStringLiteral("amount"), 5}}, row(8)}},
          {QStringLiteral("coupons"), QJsonArray{row(1)}}},
         {{QStringLiteral("deposits"), {8}}}},
    };
    for (const Case& c : cases) {
        const Reply r = sim.push(c.payload);
        ASSERT_EQ(r.status(), 1) << c.name;
        const QJsonObject d = r.dataObject();
        // Held in a variable because keys() builds a new list on each call, and the two iterators
        // below must come from the same one.
        const QStringList keys = d.keys();
        // The sets must match exactly, not just contain the expected ones. This is what proves
        // that "coupons" is left out of the reply and that an empty log list is still answered.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
                  QSet<QString>(c.acked.keyBegin(), c.acked.keyEnd()))
            << c.name;
        for (auto it = c.acked.cbegin(); it != c.acked.cend(); ++it) {
            QList<int> got;
            for (const QJsonValue& v : d.value(it.key()).toArray()) {
                got << v.toObject().value(QStringLiteral("remote_id")).toInt();
            }
            // Lists are compared with their order, so the acknowledgements must follow the order
            // of the rows sent.
            EXPECT_EQ(got, it.value()) << c.name << " " << qPrintable(it.key());
        }
    }
    // Rows without an acknowledgement are counted too: the open shift makes three, the deposit
    // without an id makes two, and the unknown set keeps its one row.
    EXPECT_EQ(stored(QStringLiteral("shifts")).size(), 3);
    EXPECT_EQ(stored(QStringLiteral("deposits")).size(), 2);
    EXPECT_EQ(stored(QStringLiteral("coupons")).size(), 1);
}

TEST_F(BackofficePush, PushedPartnerGetsASyncKeyAndComesBackInThePull)
{
    // Far enough back for the pull to include the partner pushed a moment later; a recent time
    // could leave it out.
    const QString before = QStringLiteral("2000-01-01 00:00:00");
    // The partner goes out with no key yet. The acknowledgement brings one, and from then on the
    // key identifies the partner on both sides.
    const QJsonObject partner{{QStringLiteral("id"), 4},
                              {QStringLiteral("title"), QStringLiteral("Żabka Ćwierć d.o.o.")},
                              {QStringLiteral("vat_num"), QStringLiteral("SI12345679")},
                              {QStringLiteral("sync_key"), QString()},
                              {QStringLiteral("cat_id"), 3},
                              {QStringLiteral("synced"), 0}};
    const QJsonArray acks = sim.push({{QStringLiteral("partners"), QJsonArray{partner}}})
                                .dataObject()
                                .value(QStringLiteral("partners"))
                                .toArray();
    ASSERT_EQ(acks.size(), 1);
    const QJsonObject ack = acks.at(0).toObject();
    const QString key = ack.value(QStringLiteral("sync_key")).toString();
    EXPECT_FALSE(key.isEmpty());
    // The key may be at most 32 characters long.
    EXPECT_LE(key.size(), 32);
    EXPECT_EQ(ack.value(QStringLiteral("remote_id")).toInt(), 4);
    // A back-office id never looks like a local one.
    EXPECT_GT(ack.value(QStringLiteral("id")).toInt(), 1000);

    // The pull of the same run answers it under the same key and id: the device updates it.
    const QJsonArray pulled =
        sim.action(QStringLiteral("get_partners"), {{QStringLiteral("last_sync"), before}})
            .dataArray();
    // Stays empty when no pulled partner has the key, and the assertion after the loop turns that
    // into a failure before its members are read.
    QJsonObject found;
    for (const QJsonValue& v : pulled) {
        if (v.toObject().value(QStringLiteral("sync_key")).toString() == key) {
            found = v.toObject();
        }
    }
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.value(QStringLiteral("id")).toInt(), ack.value(QStringLiteral("id")).toInt());
    EXPECT_EQ(found.value(QStringLiteral("title")).toString(),
              QStringLiteral("Żabka Ćwierć d.o.o."));
    // The push had no "code", so the value must have been filled in by the back office.
    EXPECT_FALSE(found.value(QStringLiteral("code")).toString().isEmpty());

    // Edited on the device and sent with its key: the same partner, changed.
    QJsonObject edited = partner;
    // The copy keeps local id 4 and gains the key from the acknowledgement, as a device would send
    // it after storing the answer.
    edited.insert(QStringLiteral("sync_key"), key);
    edited.insert(QStringLiteral("title"), QStringLiteral("Żabka Ćwierć d.o.o. (novo)"));
    const QJsonObject ack2 = sim.push({{QStringLiteral("partners"), QJsonArray{edited}}})
                                 .dataObject()
                                 .value(QStringLiteral("partners"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
    // Key and id both stay as they were, so the change was taken as an update and not as a new
    // partner.
    EXPECT_EQ(ack2.value(QStringLiteral("sync_key")).toString(), key);
    EXPECT_EQ(ack2.value(QStringLiteral("id")).toInt(), ack.value(QStringLiteral("id")).toInt());
    // Counts the partners with this key. The title is compared only inside the match, so it would
    // go unchecked if none were found; the count of 1 rules that out, and also rules out a second
    // partner made by the edit.
    int withKey = 0;
    for (const QJsonValue& v :
         sim.action(QStringLiteral("get_partners"), {{QStringLiteral("last_sync"), before}})
             .dataArray()) {
        if (v.toObject().value(QStringLiteral("sync_key")).toString() == key) {
            ++withKey;
            EXPECT_EQ(v.toObject().value(QStringLiteral("title")).toString(),
                      QStringLiteral("Żabka Ćwierć d.o.o. (novo)"));
        }
    }
    EXPECT_EQ(withKey, 1);
}

TEST_F(BackofficePush, DataThatIsNotJsonIsAcknowledgedWithNothing)
{
    // Sent through action(), because push() takes a JSON object and so could not carry broken
    // text.
    const Reply r =
        sim.action(QStringLiteral("set_data"), {{QStringLiteral("data"), QStringLiteral("{oops")}});
    // The request as a whole still succeeds, so a register can notice the problem only by the
    // acknowledgements it does not get. Nothing of the text is kept either.
    EXPECT_EQ(r.status(), 1);
    EXPECT_FALSE(r.dataObject().contains(QStringLiteral("invoices")));
    EXPECT_TRUE(stored(QString()).isEmpty());
}

TEST_F(BackofficePush, TestsCanReadTheStoreFileWhileTheSimulatorRuns)
{
    ASSERT_EQ(
        sim.push({{QStringLiteral("invoices"), QJsonArray{invoice(1, 1), invoice(2, 2)}}}).status(),
        1);
    // Opened read-only, next to the simulator that is still using the same file, so the test can
    // look at the rows without changing them.
    RawSqlite db(sim.dataDir() + QStringLiteral("/backoffice.db"), RawSqlite::Mode::ReadOnly, 0);
    ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
    // json_extract() looks inside row_json, so the query works only if the column holds JSON text
    // that SQLite can parse, with the title readable in it. The aliases are the names under which
    // the values are read below.
    const auto rows = db.rows("SELECT COUNT(*) AS n, SUM(acked) AS acked FROM pushes WHERE "
                              "record_set = 'invoices' AND json_extract(row_json, "
                              "'$.partner_title') LIKE '%Łódzka%'");
    ASSERT_TRUE(rows.has_value()) << db.error().toStdString();
    // A query of sums without GROUP BY gives one row even when nothing matches, so this line only
    // guards first(). The count of 2 is what shows that both invoices were found, and the sum of 2
    // that each has acked at 1.
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().value("n").toInt(), 2);
    EXPECT_EQ(rows->first().value("acked").toInt(), 2);
}
