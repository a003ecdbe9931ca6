#pragma once

// A fresh data directory with the full schema, the Slovene texts and a logged-in employee, on
// the fake clock; rows are read back through a connection of the test's own.

#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/SignedInEmployee.h"
#include "shell/GlobalStore.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/LayerQuery.h"
#include "support/QtPrinters.h"
#include "support/RawSqlite.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(testsql::repair(*SQLite::create()));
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
        RawSqlite db;
        const auto out = db.rows(sql);
        EXPECT_TRUE(out.has_value()) << db.error().toStdString();
        return out.value_or(QList<QVariantMap>());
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
        RawSqlite db;
        EXPECT_TRUE(db.exec(sql)) << db.error().toStdString();
    }

    // Makes the next `times` inserts into `table` fail (all of them with -1).
    void refuseInserts(const QString& table, int times)
    {
        RawSqlite db;
        EXPECT_TRUE(db.refuseInserts(table, times)) << db.error().toStdString();
    }

public:
    void advance(qint64 ms) { m_clock->advance(ms); }

protected:
    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<FakeClockScope> m_clock;
};
