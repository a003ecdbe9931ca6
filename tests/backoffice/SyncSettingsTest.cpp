/*
 * Checks what a "settings" pull leaves in the local settings and tables: plain values as text, the
 * two gates that stop a run, and the merging of document numbers. A test lays down the local
 * state, tells the simulator through `replySets()` which values to send, runs the sync and reads
 * the settings back. The numbering cases matter most for a change, since they fix when the
 * register keeps its own number and when it takes the back office's. Cases in one test share the
 * same database and settings, so each one has to reset what an earlier one may have left.
 */
#include "SyncFixture.h"

#include "backoffice/Sync/SyncValues.h"
#include "core/Settings.h"
#include "platform/Clock.h"

#include <QJsonValue>
#include <QUrlQuery>

namespace {

class SyncSettingsTest : public SyncFixture
{
protected:
    // Values set earlier are cleared first, so the cases of a loop do not add up. An empty list
    // leaves the simulator with its own values.
    void replySets(const QList<std::pair<QString, QString>>& values)
    {
        m_sim->admin("/admin/settings/clear");
        QUrlQuery q;
        for (const auto& [k, v] : values) {
            // `QUrlQuery` leaves a "+" as it stands, which a server may read as a space. Encoding
            // the value beforehand sends it as "%2B".
            q.addQueryItem(k, QString::fromUtf8(QUrl::toPercentEncoding(v)));
        }
        if (!values.isEmpty()) {
            m_sim->admin("/admin/settings?" + q.toString(QUrl::FullyEncoded));
        }
    }
    // Years are counted from the clock rather than written out, so the cases hold in whatever year
    // they run; an offset of -1 gives last year.
    static QString year(int offset = 0)
    {
        return QString::number(Clock::now().date().year() + offset);
    }
};

TEST_F(SyncSettingsTest, KeysAreWrittenAsTextAndTablesRefilled)
{
    // "abc" shows that a value is stored as it came, even where other values under the key would
    // be numbers.
    replySets({{"amount_min", "100000"}, {"history_limit", "abc"}});
    syncSettings();
    EXPECT_EQ(Settings::text("amount_min"), "100000");
    EXPECT_EQ(Settings::text("history_limit"), "abc");
    EXPECT_EQ(Settings::text("company_title"), "Kavarna Žlahtna zrna d.o.o.");
    EXPECT_EQ(Settings::text("number_thousand_separator"), ".");
    EXPECT_EQ(Settings::text("bp_prefix"), "PP1");
    EXPECT_EQ(Settings::text("bp_id"), "1");
    EXPECT_EQ(Settings::text("time_format"), "1");
    EXPECT_EQ(Settings::text("doc_fyear"), year());
    EXPECT_EQ(Settings::text("doc_last_year"), year());
    EXPECT_EQ(count("payment_types"), 5);
    EXPECT_EQ(count("schedule"), 7);
    EXPECT_EQ(value("SELECT title FROM payment_types WHERE payment_system = 'monetaAPI'"),
              "Mobilno plačilo");

    // The reply's values as text: numbers without exponents, true/false as 1/0, null empty.
    EXPECT_EQ(SyncValues::text(QVariant(100000.0)), "100000");
    // 0.1 has no exact binary form, so the text must be the short one and not the digits of the
    // stored double.
    EXPECT_EQ(SyncValues::text(QVariant(0.1)), "0.1");
    EXPECT_EQ(SyncValues::text(QVariant(true)), "1");
    EXPECT_EQ(SyncValues::text(QVariant(false)), "0");
    // A null that came in a reply and a `QVariant` holding nothing at all both have to end as
    // empty text.
    EXPECT_EQ(SyncValues::text(QVariant::fromValue(nullptr)), "");
    EXPECT_EQ(SyncValues::text(QVariant()), "");
    EXPECT_EQ(SyncValues::text(QJsonValue(1e5)), "100000");
    EXPECT_EQ(SyncValues::text(QJsonValue(QJsonValue::Null)), "");
}

TEST_F(SyncSettingsTest, GatesStopBeforeAnythingIsWritten)
{
    struct Case
    {
        const char* key;
        const char* value;
        int error; // 0: passes
    };
    // The register's own version is 1.0.0, read as 1.0.
    const QList<Case> cases = {{"req_app_version", "1.1", 4},
                               {"req_app_version", "2.0", 4},
                               {"req_app_version", "1.0.5", 0},
                               {"req_app_version", "abc", 0},
                               {"fyear", "0", 3},
                               {"fyear", "null", 3},
                               {"fyear", "", 3}};
    // Only the first two parts of a version count: "1.0.5" reads as 1.0, which is not above the
    // register's 1.0, and passes, while "1.1" is above it and gives error 4. Text that is no
    // version passes as well. For "fyear" a zero, the word "null" and an empty text each give
    // error 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Written anew for each case, because a passing one replaces it with the simulator's
        // title.
        Settings::_writeLocalSettings("device_title", "before");
        replySets({{c.key, c.value}});
        const Run r = sync({"settings"});
        if (c.error == 0) {
            EXPECT_EQ(r.finalType(), "syncComplete");
            EXPECT_EQ(Settings::text("device_title"), "Blagajna 1");
        } else {
            EXPECT_EQ(r.finalType(), "syncError");
            EXPECT_EQ(r.error(), c.error);
            EXPECT_EQ(Settings::text("device_title"), "before");
        }
    }
}

// The register's own number wins only if it is higher and belongs to the same sequence. Under
// format 1 that takes the same year and the same device prefix, which must not be empty: 57
// against 50 stays 57, but becomes 50 after a year change. Format 2 also compares the premise
// prefix, so 80 becomes 50 when PP0 turns into PP1. Open orders take no number from the reply in
// these cases: 7 stays 7 with the same prefix and year, and a new prefix starts again at 1.
TEST_F(SyncSettingsTest, DocumentSequencesMerge)
{
    struct Case
    {
        const char* name;
        QList<std::pair<QString, QString>> stored;
        QList<std::pair<QString, QString>> reply;
        // Local documents: (table, doc_number, doc_prefix, pos_prefix, premise prefix).
        QList<QStringList> local;
        // Only the keys listed here are compared; a case says nothing about the others.
        QList<std::pair<QString, QString>> expected;
    };
    const QString y = year();
    const QString last = year(-1);
    // Local documents lift the number to one past the highest that counts. With 3 from the back
    // office, invoice 7 of this year and prefix K1 gives 8, while 9 has another prefix and 40 is
    // last year's. Under format 2 the premise must match too: 6 under PP1 gives 7, and 20 under
    // PP2 is passed over. Delivery order 4 against a reply of 2 gives 5. Where a document kind is
    // switched off, its number and year stay untouched, so 12 remains although the reply says 30.
    const QList<Case> cases = {
        {"format 1, own number higher, same prefix",
         {{"doc_last_number", "57"}, {"doc_last_year", y}, {"doc_prefix", "K1"}},
         {{"doc_format", "1"}, {"doc_prefix", "K1"}, {"doc_last_number", "50"}},
         {},
         {{"doc_last_number", "57"}, {"doc_last_year", y}}},
        {"format 1 after a year change",
         {{"doc_last_number", "57"}, {"doc_last_year", last}, {"doc_prefix", "K1"}},
         {{"doc_format", "1"}, {"doc_prefix", "K1"}, {"doc_last_number", "50"}},
         {},
         {{"doc_last_number", "50"}, {"doc_last_year", y}}},
        {"format 1 with an empty prefix",
         {{"doc_last_number", "57"}, {"doc_last_year", y}, {"doc_prefix", ""}},
         {{"doc_format", "1"}, {"doc_prefix", ""}, {"doc_last_number", "50"}},
         {},
         {{"doc_last_number", "50"}}},
        {"format 2 with a changed premise prefix",
         {{"doc_last_number", "80"},
          {"doc_last_year", y},
          {"doc_prefix", "K1"},
          {"bp_prefix", "PP0"}},
         {{"doc_format", "2"},
          {"doc_prefix", "K1"},
          {"business_premise_prefix", "PP1"},
          {"doc_last_number", "50"}},
         {},
         {{"doc_last_number", "50"}}},
        {"format 2, both prefixes kept",
         {{"doc_last_number", "80"},
          {"doc_last_year", y},
          {"doc_prefix", "K1"},
          {"bp_prefix", "PP1"}},
         {{"doc_format", "2"},
          {"doc_prefix", "K1"},
          {"business_premise_prefix", "PP1"},
          {"doc_last_number", "50"}},
         {},
         {{"doc_last_number", "80"}}},
        {"unpushed offline invoices raise the number",
         {{"doc_last_number", "2"}, {"doc_last_year", last}, {"doc_prefix", "K1"}},
         {{"doc_format", "1"}, {"doc_prefix", "K1"}, {"doc_last_number", "3"}},
         {{"invoices", "7", y, "K1", "PP1"},
          {"invoices", "9", y, "K9", "PP1"},
          {"invoices", "40", last, "K1", "PP1"}},
         {{"doc_last_number", "8"}}},
        {"under format 2 only invoices of the premise in force count",
         {{"doc_last_number", "1"}, {"doc_prefix", "K1"}, {"bp_prefix", "PP1"}},
         {{"doc_format", "2"},
          {"doc_prefix", "K1"},
          {"business_premise_prefix", "PP1"},
          {"doc_last_number", "4"}},
         {{"invoices", "6", y, "K1", "PP1"}, {"invoices", "20", y, "K1", "PP2"}},
         {{"doc_last_number", "7"}}},
        {"a back-office number that is no number counts as 1",
         {{"doc_last_number", "9"}, {"doc_last_year", last}, {"doc_prefix", "K1"}},
         {{"doc_format", "1"}, {"doc_prefix", "K1"}, {"doc_last_number", "abc"}},
         {},
         {{"doc_last_number", "1"}}},
        {"open orders: a changed device prefix starts again at 1",
         {{"orders_doc_last_number", "7"}, {"orders_doc_last_year", y}, {"doc_prefix", "K1"}},
         {{"orders", "1"}, {"doc_prefix", "K2"}},
         {},
         {{"orders_doc_last_number", "1"}, {"orders_doc_last_year", y}}},
        {"open orders: same prefix and year keep their number",
         {{"orders_doc_last_number", "7"}, {"orders_doc_last_year", y}, {"doc_prefix", "K1"}},
         {{"orders", "1"}, {"doc_prefix", "K1"}},
         {},
         {{"orders_doc_last_number", "7"}}},
        {"open orders off: their keys stay",
         {{"orders_doc_last_number", "7"}, {"orders_doc_last_year", last}},
         {{"orders", "0"}},
         {},
         {{"orders_doc_last_number", "7"}, {"orders_doc_last_year", last}}},
        {"delivery orders off: their keys stay",
         {{"delivery_orders_doc_last_number", "12"}, {"delivery_orders_doc_last_year", last}},
         {{"delivery_orders", "0"}, {"delivery_orders_doc_last_number", "30"}},
         {},
         {{"delivery_orders_doc_last_number", "12"}, {"delivery_orders_doc_last_year", last}}},
        {"delivery orders: own number of this year when higher",
         {{"delivery_orders_doc_last_number", "12"}, {"delivery_orders_doc_last_year", y}},
         {{"delivery_orders_doc_last_number", "5"}},
         {},
         {{"delivery_orders_doc_last_number", "12"}, {"delivery_orders_doc_last_year", y}}},
        {"delivery orders: unpushed ones raise the number",
         {{"delivery_orders_doc_last_number", "1"}, {"doc_prefix", "K1"}},
         {{"delivery_orders_doc_last_number", "2"}, {"doc_prefix", "K1"}},
         {{"delivery_orders", "4", y, "K1", ""}},
         {{"delivery_orders_doc_last_number", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Documents of an earlier case would otherwise raise this case's number.
        exec("DELETE FROM invoices");
        exec("DELETE FROM delivery_orders");
        // Each key that a case may store is emptied first. A prefix or year left over from the
        // case before would take part in the comparison and change which number wins.
        for (const char* key :
             {"doc_last_number", "doc_last_year", "doc_prefix", "bp_prefix",
              "orders_doc_last_number", "orders_doc_last_year", "delivery_orders_doc_last_number",
              "delivery_orders_doc_last_year"}) {
            Settings::_writeLocalSettings(key, QString());
        }
        for (const auto& [k, v] : c.stored) {
            Settings::_writeLocalSettings(k, v);
        }
        for (const QStringList& doc : c.local) {
            // The columns and the settings use one name for different things: the `doc_prefix`
            // column gets the year, while the device prefix, kept in the "doc_prefix" setting,
            // goes into `pos_prefix`. Swapping the two would make no document match its sequence.
            if (doc[0] == "invoices") {
                exec("INSERT INTO invoices (doc_number, doc_prefix, pos_prefix, "
                     "business_premise_prefix, invoice_datetime) VALUES (:n, :y, :p, :b, :d)",
                     {{"n", doc[1]},
                      {"y", doc[2]},
                      {"p", doc[3]},
                      {"b", doc[4]},
                      {"d", doc[2] + "-01-05 10:00:00"}});
            } else {
                // Delivery orders have no premise prefix here, so the fifth entry of their row is
                // left unused.
                exec("INSERT INTO delivery_orders (doc_number, doc_prefix, pos_prefix) "
                     "VALUES (:n, :y, :p)",
                     {{"n", doc[1]}, {"y", doc[2]}, {"p", doc[3]}});
            }
        }
        replySets(c.reply);
        const Run r = sync({"settings"});
        // A failed run ends the whole test, since the numbers below would then only show the
        // stored state.
        ASSERT_EQ(r.finalType(), "syncComplete");
        for (const auto& [k, v] : c.expected) {
            // The key is added to the message because several expected values look alike.
            EXPECT_EQ(Settings::text(k), v) << k.toStdString();
        }
    }
}

} // namespace
