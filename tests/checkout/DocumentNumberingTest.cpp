/*
 * Checks how the next number of an invoice, delivery order or order is chosen, written out as text
 * and stored, against a temporary data folder. The rule and the text forms are tested with plain
 * calls; the rest goes through a fixture that seeds settings and rows, asks for a number and waits
 * for the event that answers. Taking a number and raising the sequence are separate calls with the
 * saving of the document between them, so the tests also cover a raise that never came. The last
 * test compares the cost of the database lookup at two table sizes.
 */
#include "checkout/DocumentNumbering.h"

#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/RawSqlite.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using Seq = DocumentNumbering::Sequence;

// The expected values follow one rule. The year counts as changed when the stored year differs
// from the issue year, a restart needs both that change and the reset setting, and the number is
// the larger of the start value and highest plus one. The start value is 1 on a restart and the
// stored next number otherwise. Stored next 3 with highest 9 and no restart gives max(3, 10) = 10;
// a restart with highest 30 gives max(1, 31) = 31.
TEST(DocumentNumberingRule, Table)
{
    // The five values after the name are the inputs of the rule, the last three its expected
    // result. highest is the highest number among the stored documents that count, 0 when there
    // are none.
    struct Case
    {
        const char* name;
        qint64 storedNext;
        const char* storedYear;
        int issueYear;
        bool reset;
        qint64 highest;
        qint64 number;
        bool restart;
        bool yearChanged;
    };
    const Case cases[] = {
        {"same year runs on", 17, "2026", 2026, true, 16, 17, false, false},
        {"new year with reset restarts", 17, "2025", 2026, true, 0, 1, true, true},
        {"new year without reset runs on", 17, "2025", 2026, false, 16, 17, false, true},
        {"missing year counts as a change", 5, "", 2026, true, 0, 1, true, true},
        {"clock set back into a numbered year", 4, "2027", 2026, true, 30, 31, true, true},
        {"stored next below the stored documents heals", 3, "2026", 2026, false, 9, 10, false,
         false},
        {"kill between save and raise", 8, "2026", 2026, true, 8, 9, false, false},
        {"nothing stored at all", 0, "", 2026, false, 0, 1, false, true},
        {"a later stored year is a change too", 2, "2030", 2026, false, 1, 2, false, true},
    };
    for (const Case& c : cases) {
        const auto t = DocumentNumbering::rule(c.storedNext, QString::fromLatin1(c.storedYear),
                                               c.issueYear, c.reset, c.highest);
        EXPECT_EQ(t.number, c.number) << c.name;
        EXPECT_EQ(t.restart, c.restart) << c.name;
        EXPECT_EQ(t.yearChanged, c.yearChanged) << c.name;
    }
}

TEST(DocumentNumberingForms, BothForms)
{
    // The padding width is read from the settings, so the forms need a data folder even though no
    // database is opened.
    TempDataDir dir;
    Settings::_init();
    Settings::_writeLocalSettings(SettingsKeys::doc_num_length, "5");
    EXPECT_EQ(DocumentNumbering::_formatFirst(17, "B2", "2026"), "B2-00017-2026");
    // The width is a minimum: 1234567 has seven digits and is kept whole instead of being cut to
    // five.
    EXPECT_EQ(DocumentNumbering::_formatFirst(1234567, "B2", "2026"), "B2-1234567-2026");
    // An empty device prefix takes its dash with it, so the text does not start with one.
    EXPECT_EQ(DocumentNumbering::_formatFirst(17, "", "2026"), "00017-2026");
    // The second form puts premise and device first and leaves the number unpadded, 17 and not
    // 00017.
    EXPECT_EQ(DocumentNumbering::_formatSecond(17, "PP1", "B2"), "PP1-B2-17");
    // The map holds the prefixes and the year whatever the form. The three checks below differ
    // only in doc_format, so that entry alone decides which of them are shown.
    const QVariantMap second{{"doc_number", 17},
                             {"doc_format", 2},
                             {"pos_prefix", "B2"},
                             {"business_premise_prefix", "PP1"},
                             {"doc_prefix", "2026"}};
    EXPECT_EQ(DocumentNumbering::_invoiceNumberText(second), "PP1-B2-17");
    QVariantMap first = second;
    first.insert("doc_format", 1);
    EXPECT_EQ(DocumentNumbering::_invoiceNumberText(first), "B2-00017-2026");
    // A value that is neither 1 nor 2 falls back to the first form.
    first.insert("doc_format", 7);
    EXPECT_EQ(DocumentNumbering::_invoiceNumberText(first), "B2-00017-2026");
}

// Gives each test its own data folder, settings and database, with this device set up as B2 in
// premise PP1, a padding width of five and the first text form. Tests seed rows with store and ask
// for numbers through run; a test that needs another setting writes it over these defaults.
class DocumentNumberingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set ahead of Settings::_init, so the choice of secret store is in place before the
        // settings start.
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        m_db = SQLite::create();
        // The recorder listens before the repair starts, so its answer cannot be missed. Waiting
        // for it here means the tables are ready before a test inserts its first row.
        EventRecorder rec(m_db->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
        m_db->_repairTables();
        ASSERT_EQ(rec.waitFor({"sqlRepairComplete", "sqlRepairError"})->type(),
                  "sqlRepairComplete");
        Settings::_writeLocalSettings(SettingsKeys::doc_prefix, "B2");
        Settings::_writeLocalSettings(SettingsKeys::bp_prefix, "PP1");
        Settings::_writeLocalSettings(SettingsKeys::doc_num_length, "5");
        Settings::_writeLocalSettings(SettingsKeys::doc_format, "1");
    }
    void TearDown() override
    {
        // Work still queued runs while the database exists, then whatever its release has queued
        // runs too. The folder goes last because the database file lies in it.
        testloop::runUntilIdle();
        m_db.reset();
        testloop::runUntilIdle();
        m_dir.reset();
    }
    // Inserts one saved document and waits for the confirmation, so that a later run sees the row.
    // The premise is written for invoices only; bp is ignored for the other tables. A failed
    // insert ends this helper but not the calling test, which goes on with the failure recorded.
    void store(const QString& table, qint64 number, const QString& year, const QString& pos = "B2",
               const QString& bp = "PP1")
    {
        EventRecorder rec(m_db->dispatcher(), {"sqlComplete", "sqlError"});
        if (table == "invoices") {
            m_db->_sqlQuery("INSERT INTO invoices (doc_number, doc_prefix, pos_prefix, "
                            "business_premise_prefix) VALUES (:n, :y, :p, :b)",
                            {{"n", number}, {"y", year}, {"p", pos}, {"b", bp}});
        } else {
            m_db->_sqlQuery(QString("INSERT INTO %1 (doc_number, doc_prefix, pos_prefix) VALUES "
                                    "(:n, :y, :p)")
                                .arg(table),
                            {{"n", number}, {"y", year}, {"p", pos}});
        }
        ASSERT_EQ(rec.waitFor({"sqlComplete", "sqlError"})->type(), "sqlComplete");
    }
    // Takes or peeks one number and returns the answering event. The check right after the call
    // demands that the answer comes later, through the event loop. numbering stays alive until the
    // wait is over. If no answer comes, the result is an event of type "none", so the caller's own
    // checks fail instead of an empty optional being read.
    CustomEvent run(Seq seq, bool take = true)
    {
        auto numbering = DocumentNumbering::create();
        EventRecorder rec(numbering->dispatcher(), {"numberTaken", "numberPeeked", "numberError"});
        take ? numbering->_take(seq) : numbering->_peek(seq);
        EXPECT_TRUE(rec.events().isEmpty()) << "answered within the call";
        const auto e = rec.waitFor({"numberTaken", "numberPeeked", "numberError"});
        EXPECT_TRUE(e.has_value());
        return e.value_or(CustomEvent("none"));
    }
    std::unique_ptr<TempDataDir> m_dir;
    std::shared_ptr<SQLite> m_db;
};

// With the reset on, only documents of 2026 count and there are none, so the number is max(1, 0 +
// 1) = 1 although 57 was stored. Taking already writes the restart, number 1 and year 2026; the
// raise then moves the stored number to 2.
TEST_F(DocumentNumberingTest, NewYearWithResetTakesOneAndRaisesToTwo)
{
    FakeClockScope clock(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, "1");
    Settings::_writeLocalSettings(SettingsKeys::doc_last_number, "57");
    Settings::_writeLocalSettings(SettingsKeys::doc_last_year, "2025");
    store("invoices", 56, "2025");
    const CustomEvent e = run(Seq::Invoices);
    ASSERT_EQ(e.type(), "numberTaken");
    EXPECT_EQ(e.params().value("doc_number").toLongLong(), 1);
    EXPECT_EQ(e.params().value("doc_prefix").toString(), "2026");
    EXPECT_EQ(e.params().value("pos_prefix").toString(), "B2");
    EXPECT_EQ(e.params().value("business_premise_prefix").toString(), "PP1");
    EXPECT_EQ(e.params().value("doc_format").toInt(), 1);
    EXPECT_EQ(e.params().value("text").toString(), "B2-00001-2026");
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "1");
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_year), "2026");
    DocumentNumbering::_raise(Seq::Invoices, 1);
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "2");
}

// Without the reset the document of 2025 still counts: max(12, 11 + 1) = 12. The stored year moves
// to 2026 with the take, while the stored number stays at 12 until a raise.
TEST_F(DocumentNumberingTest, NewYearWithoutResetOnlyChangesTheYear)
{
    FakeClockScope clock(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, "0");
    Settings::_writeLocalSettings(SettingsKeys::delivery_orders_doc_last_number, "12");
    Settings::_writeLocalSettings(SettingsKeys::delivery_orders_doc_last_year, "2025");
    store("delivery_orders", 11, "2025");
    const CustomEvent e = run(Seq::DeliveryOrders);
    ASSERT_EQ(e.type(), "numberTaken");
    EXPECT_EQ(e.params().value("doc_number").toLongLong(), 12);
    EXPECT_FALSE(e.params().contains("doc_format"));
    EXPECT_EQ(Settings::text(SettingsKeys::delivery_orders_doc_last_number), "12");
    EXPECT_EQ(Settings::text(SettingsKeys::delivery_orders_doc_last_year), "2026");
}

// The stored year 2027 differs from the clock's 2026, so the rule restarts at 1, but 1 to 40 of
// 2026 are already used. The stored documents win: max(1, 40 + 1) = 41. Were the rows of the other
// device or premise counted, the answer would be 91 or 92.
TEST_F(DocumentNumberingTest, ClockSetBackIntoANumberedYearNeverRepeats)
{
    FakeClockScope clock(QDateTime(QDate(2026, 12, 31), QTime(23, 0)));
    Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, "1");
    Settings::_writeLocalSettings(SettingsKeys::doc_last_number, "3");
    Settings::_writeLocalSettings(SettingsKeys::doc_last_year, "2027");
    for (int n = 1; n <= 40; ++n) {
        store("invoices", n, "2026");
    }
    store("invoices", 2, "2027");
    // Other devices' and premises' numbers are theirs.
    store("invoices", 90, "2026", "C7");
    store("invoices", 91, "2026", "B2", "PP9");
    const CustomEvent e = run(Seq::Invoices);
    ASSERT_EQ(e.type(), "numberTaken");
    EXPECT_EQ(e.params().value("doc_number").toLongLong(), 41);
    DocumentNumbering::_raise(Seq::Invoices, 41);
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "42");
}

// Order 5 is saved while the stored next number is still 5, which is the state left by a stop
// before the raise. Peek and take both look at the stored rows and give max(5, 5 + 1) = 6.
TEST_F(DocumentNumberingTest, KillBetweenSaveAndRaiseHealsTheSequence)
{
    FakeClockScope clock;
    Settings::_writeLocalSettings(SettingsKeys::orders_doc_last_number, "5");
    Settings::_writeLocalSettings(SettingsKeys::orders_doc_last_year, "2026");
    store("orders", 5, "2026");
    const CustomEvent peek = run(Seq::Orders, false);
    ASSERT_EQ(peek.type(), "numberPeeked");
    EXPECT_EQ(peek.params().value("doc_number").toLongLong(), 6);
    EXPECT_EQ(peek.params().value("text").toString(), "B2-00006-2026");
    const CustomEvent e = run(Seq::Orders);
    EXPECT_EQ(e.params().value("doc_number").toLongLong(), 6);
    // Within the same year a take leaves the stored number alone. The raise brings it from 5
    // straight to 7, one past the number used, and the sequence is in step again.
    EXPECT_EQ(Settings::text(SettingsKeys::orders_doc_last_number), "5");
    DocumentNumbering::_raise(Seq::Orders, 6);
    EXPECT_EQ(Settings::text(SettingsKeys::orders_doc_last_number), "7");
}

// A peek applies the same new-year restart as a take and shows 1 in place of 9, but number and
// year stay as stored. A number that is only displayed must not move the sequence.
TEST_F(DocumentNumberingTest, PeekWritesNothingAndShowsTheSecondForm)
{
    FakeClockScope clock(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, "1");
    Settings::_writeLocalSettings(SettingsKeys::doc_format, "2");
    Settings::_writeLocalSettings(SettingsKeys::doc_last_number, "9");
    Settings::_writeLocalSettings(SettingsKeys::doc_last_year, "2025");
    const CustomEvent e = run(Seq::Invoices, false);
    ASSERT_EQ(e.type(), "numberPeeked");
    EXPECT_EQ(e.params().value("text").toString(), "PP1-B2-1");
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "9");
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_year), "2025");
    // A delivery order on the same device is always in the first form.
    EXPECT_EQ(run(Seq::DeliveryOrders, false).params().value("text").toString(), "B2-00001-2026");
}

// A raise stores the larger of the stored and the used number, plus one: max(3, 3) + 1 = 4, max(1,
// 4) + 1 = 5 and max(20, 5) + 1 = 21. It works from the number stored at that moment, so a change
// made since the take is taken into account.
TEST_F(DocumentNumberingTest, RaiseNeverGoesBelowTheNumberUsed)
{
    Settings::_writeLocalSettings(SettingsKeys::doc_last_number, "3");
    DocumentNumbering::_raise(Seq::Invoices, 3);
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "4");
    // A settings merge lowered the stored number meanwhile.
    Settings::_writeLocalSettings(SettingsKeys::doc_last_number, "1");
    DocumentNumbering::_raise(Seq::Invoices, 4);
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "5");
    // Another writer raised it further: kept.
    Settings::_writeLocalSettings(SettingsKeys::doc_last_number, "20");
    DocumentNumbering::_raise(Seq::Invoices, 5);
    EXPECT_EQ(Settings::text(SettingsKeys::doc_last_number), "21");
}

// A failed lookup must not pass for "no documents", since that could hand out a number already in
// use. Dropping the table makes the query fail; the answer is then numberError, and the stored
// year stays 2020 although the year has changed.
TEST_F(DocumentNumberingTest, UnreadableStoreIsAnError)
{
    {
        EventRecorder rec(m_db->dispatcher(), {"sqlComplete", "sqlError"});
        m_db->_sqlQuery("DROP TABLE delivery_orders");
        ASSERT_EQ(rec.waitFor({"sqlComplete", "sqlError"})->type(), "sqlComplete");
    }
    Settings::_writeLocalSettings(SettingsKeys::delivery_orders_doc_last_year, "2020");
    const CustomEvent e = run(Seq::DeliveryOrders);
    EXPECT_EQ(e.type(), "numberError");
    EXPECT_EQ(Settings::text(SettingsKeys::delivery_orders_doc_last_year), "2020");
}

namespace {

// The highest stored number as the lookup finds it, and the virtual machine steps it took.
std::pair<qint64, int> highestWithSteps(RawSqlite& raw, const DocumentNumbering::Lookup& lookup)
{
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw.handle(), lookup.statement.toUtf8(), -1, &s, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw.handle());
    // The keys of values carry no colon, while SQLite's parameter names include it.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is destroyed at
    // the end of each pass.
    for (auto it = lookup.values.cbegin(); it != lookup.values.cend(); ++it) {
        const QByteArray text = it.value().toString().toUtf8();
        sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, (":" + it.key()).toUtf8()),
                          text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
    // Value and step count are read before sqlite3_finalize, which frees the statement along with
    // its row and counters. The count belongs to this statement alone, so it measures just the one
    // lookup.
    const std::pair<qint64, int> out{sqlite3_column_int64(s, 0),
                                     sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 0)};
    sqlite3_finalize(s);
    return out;
}

} // namespace

// The highest stored number is found through an index: the lookup reads the same few entries
// whether the file holds a hundred documents or thousands (of this and earlier years, of this
// and other devices and premises), and finds what reading them all finds.
TEST_F(DocumentNumberingTest, TheHighestStoredNumberIsFoundWithoutReadingEveryDocument)
{
    // The clock stands in the year that the lookup is given and the rows use, so the take at the
    // end looks for the same documents.
    FakeClockScope clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    struct Case
    {
        Seq sequence;
        const char* table;
        const char* reset;
    };
    const Case cases[] = {
        {Seq::Invoices, "invoices", "1"},
        {Seq::Invoices, "invoices", "0"},
        {Seq::DeliveryOrders, "delivery_orders", "1"},
        {Seq::DeliveryOrders, "delivery_orders", "0"},
        {Seq::Orders, "orders", "1"},
        {Seq::Orders, "orders", "0"},
    };
    RawSqlite raw;
    // Documents numbered from..to: every fourth of the year before, every fifth of another
    // device, every seventh invoice of another premise; the highest numbers of the device are
    // last year's.
    auto fill = [&raw](int from, int to) {
        for (const char* table : {"invoices", "delivery_orders", "orders"}) {
            const bool invoices = QString(table) == "invoices";
            // In the SQL the remainder sign is followed by a space because QString::arg would read
            // %4 or %5 as a place marker. The last two markers become empty for the tables other
            // than invoices, which get no premise.
            ASSERT_TRUE(raw.exec(
                QString("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< %2) INSERT INTO %3 (doc_number, doc_prefix, pos_prefix%4) SELECT "
                        "CASE WHEN i % 4 = 0 THEN i + 100000 ELSE i END, CASE WHEN i % 4 = 0 "
                        "THEN '2025' ELSE '2026' END, CASE WHEN i % 5 = 0 THEN 'C7' ELSE 'B2' "
                        "END%5 FROM n")
                    .arg(from)
                    .arg(to)
                    .arg(table)
                    .arg(invoices ? ", business_premise_prefix" : "")
                    .arg(invoices ? ", CASE WHEN i % 7 = 0 THEN 'PP9' ELSE 'PP1' END" : "")))
                << raw.error().toStdString();
        }
    };
    // Works out the expected answer the slow way, by filtering the whole table with the same
    // conditions. No matching row gives 0.
    auto everyRow = [&raw](const Case& c, bool reset) {
        QString sql = QString("SELECT MAX(CAST(doc_number AS INTEGER)) FROM %1 WHERE pos_prefix = "
                              "'B2'")
                          .arg(c.table);
        if (c.sequence == Seq::Invoices) {
            sql += " AND business_premise_prefix = 'PP1'";
        }
        if (reset) {
            sql += " AND doc_prefix = '2026'";
        }
        return raw.column(sql).value_or(QVariantList{}).value(0).toLongLong();
    };
    // Afterwards the highest number of B2 is 99 for 2026, and 96 + 100000 = 100096 with last year
    // included, because 100 belongs to C7. The cases with and without reset thus have different
    // answers, and a lookup that mixed up the years would be noticed.
    fill(1, 100);
    QList<int> fewSteps;
    for (const Case& c : cases) {
        // The reset setting goes first because highestStored reads it from the settings and does
        // not get it as an argument.
        Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, c.reset);
        const auto [highest, steps] =
            highestWithSteps(raw, DocumentNumbering::highestStored(c.sequence, "2026"));
        EXPECT_EQ(highest, everyRow(c, QString(c.reset) == "1")) << c.table << " reset " << c.reset;
        fewSteps << steps;
    }
    // Now fifty times as many rows in the same pattern; the highest numbers become 4999 for 2026
    // and 104996 with last year included.
    fill(101, 5000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, c.reset);
        const auto [highest, steps] =
            highestWithSteps(raw, DocumentNumbering::highestStored(c.sequence, "2026"));
        EXPECT_EQ(highest, everyRow(c, QString(c.reset) == "1")) << c.table << " reset " << c.reset;
        // Each case is held against its own count from the small tables, so both loops must go
        // through the cases in the same order. Five extra steps leave room for small differences,
        // while a scan would add steps for thousands of rows.
        EXPECT_LE(steps, fewSteps.at(static_cast<qsizetype>(i)) + 5)
            << c.table << " reset " << c.reset << ": read the documents";
    }
    // The lookup is the one a number is taken with.
    Settings::_writeLocalSettings(SettingsKeys::doc_fy_reset, "1");
    const CustomEvent e = run(Seq::Invoices);
    ASSERT_EQ(e.type(), "numberTaken");
    // With the reset on and 4999 the highest of 2026, the number taken is 5000.
    EXPECT_EQ(e.params().value("doc_number").toLongLong(), everyRow(cases[0], true) + 1);
}
