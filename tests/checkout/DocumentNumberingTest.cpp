#include "checkout/DocumentNumbering.h"

#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>

using Seq = DocumentNumbering::Sequence;

TEST(DocumentNumberingRule, Table)
{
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
    TempDataDir dir;
    Settings::_init();
    Settings::_writeLocalSettings(SettingsKeys::doc_num_length, "5");
    EXPECT_EQ(DocumentNumbering::_formatFirst(17, "B2", "2026"), "B2-00017-2026");
    EXPECT_EQ(DocumentNumbering::_formatFirst(1234567, "B2", "2026"), "B2-1234567-2026");
    EXPECT_EQ(DocumentNumbering::_formatFirst(17, "", "2026"), "00017-2026");
    EXPECT_EQ(DocumentNumbering::_formatSecond(17, "PP1", "B2"), "PP1-B2-17");
    const QVariantMap second{{"doc_number", 17},
                             {"doc_format", 2},
                             {"pos_prefix", "B2"},
                             {"business_premise_prefix", "PP1"},
                             {"doc_prefix", "2026"}};
    EXPECT_EQ(DocumentNumbering::_invoiceNumberText(second), "PP1-B2-17");
    QVariantMap first = second;
    first.insert("doc_format", 1);
    EXPECT_EQ(DocumentNumbering::_invoiceNumberText(first), "B2-00017-2026");
    first.insert("doc_format", 7);
    EXPECT_EQ(DocumentNumbering::_invoiceNumberText(first), "B2-00017-2026");
}

class DocumentNumberingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        m_db = SQLite::create();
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
        testloop::runUntilIdle();
        m_db.reset();
        testloop::runUntilIdle();
        m_dir.reset();
    }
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
    EXPECT_EQ(Settings::text(SettingsKeys::orders_doc_last_number), "5");
    DocumentNumbering::_raise(Seq::Orders, 6);
    EXPECT_EQ(Settings::text(SettingsKeys::orders_doc_last_number), "7");
}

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
