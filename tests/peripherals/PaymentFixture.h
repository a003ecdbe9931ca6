#pragma once

// A fresh data directory with the full schema, the Slovene texts and a logged-in employee, on
// the fake clock; rows are read back through a connection of the test's own.

#include "backoffice/QtPrinters.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/SignedInEmployee.h"
#include "platform/AppPaths.h"
#include "shell/GlobalStore.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

class PaymentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        LangPack::_loadLangPack(QStringLiteral("si"));
        m_clock = std::make_unique<FakeClockScope>();
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariantMap{{"id", 7},
                                                                   {"code", "E7"},
                                                                   {"name", "Ana"},
                                                                   {"surname", "Novak"},
                                                                   {"pin_num", "1234"}});
        SignedInEmployee::setSource(
            [] { return GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap(); });
        auto db = SQLite::create();
        EventRecorder rec(db->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
        db->_repairTables();
        const auto done = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
        ASSERT_TRUE(done && done->type() == "sqlRepairComplete");
    }

    void TearDown() override
    {
        testloop::runUntilIdle();
        SignedInEmployee::setSource({});
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant());
        m_clock.reset();
        testloop::runUntilIdle();
        m_dir.reset();
    }

    // Rows of data.db as text values (NULL as an invalid QVariant).
    QList<QVariantMap> rows(const QString& sql)
    {
        QList<QVariantMap> out;
        sqlite3* db = nullptr;
        sqlite3_open(AppPaths::filePath("data.db").toUtf8(), &db);
        // The layer's worker may still be closing its connection.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QVariantMap row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = sqlite3_column_text(st, c);
                row.insert(QString::fromUtf8(sqlite3_column_name(st, c)),
                           text ? QVariant(QString::fromUtf8(reinterpret_cast<const char*>(text)))
                                : QVariant());
            }
            out << row;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    qint64 count(const QString& table)
    {
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
            .value(0)
            .value("n")
            .toLongLong();
    }

    void exec(const QString& sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open(AppPaths::filePath("data.db").toUtf8(), &db);
        // The layer's worker may still be closing its connection.
        sqlite3_busy_timeout(db, 5000);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // Makes the next `times` inserts into `table` fail (all of them with -1).
    void refuseInserts(const QString& table, int times)
    {
        exec(QStringLiteral("CREATE TABLE refusals (n INTEGER); INSERT INTO refusals VALUES (%1);"
                            "CREATE TRIGGER refuse_%2 BEFORE INSERT ON %2 "
                            "WHEN (SELECT n FROM refusals) != 0 BEGIN "
                            "UPDATE refusals SET n = n - 1; SELECT RAISE(FAIL, 'refused'); END;")
                 .arg(times)
                 .arg(table));
    }

public:
    void advance(qint64 ms) { m_clock->advance(ms); }

protected:
    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<FakeClockScope> m_clock;
};
