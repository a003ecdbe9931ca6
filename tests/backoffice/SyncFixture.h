#pragma once

#include "BackofficeSim.h"

#include "core/CustomEvent.h"
#include "core/SQLite.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A register with its own data directory, the full schema and the demo credentials, pointed at
// a simulator of its own; helpers to run synchronisations and read both databases back.
class SyncFixture : public ::testing::Test
{
public:
    struct Run
    {
        int run = 0;
        QList<CustomEvent> events;
        std::optional<CustomEvent> final;
        QString finalType() const { return final ? final->type() : QStringLiteral("<none>"); }
        int error() const { return final ? final->params().value("error").toInt() : 0; }
        QStringList texts() const;
        QStringList text2s() const;
        // "text | text2" per status.
        QStringList statuses() const;
    };

    void SetUp() override { startWith({}); }
    void TearDown() override;
    void startWith(const QStringList& simArgs);

    // Runs a synchronisation of `types` to its final event.
    Run sync(const QStringList& types, int timeoutMs = 60000);
    // The settings run, which every test of the other types needs first.
    void syncSettings();

    std::optional<QVariantList> sql(const QString& statement, const QVariantMap& values = {});
    QVariantList rows(const QString& statement, const QVariantMap& values = {});
    qint64 count(const QString& table, const QString& where = QStringLiteral("1"));
    void exec(const QString& statement, const QVariantMap& values = {});
    QVariant value(const QString& statement);

public:
    void fault(const QString& action, const QString& kind, const QString& param = {},
               int times = -1);

protected:
    void clearFaults() { m_sim->admin("/admin/faults/clear"); }
    // What the simulator received for a record set, oldest first (rows of its `pushes`).
    QList<QVariantMap> pushed(const QString& set);
    QList<QVariantMap> records(const QString& set);
    int setDataRequests();

    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<BackofficeSim> m_sim;
    std::shared_ptr<SQLite> m_check;
};

extern const QStringList kSyncEvents;
