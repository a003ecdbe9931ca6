/*
 * Sets up a register against its own simulator process and runs synchronisations to their end for
 * the tests. startWith() builds the environment in dependency order, sync() records the events of
 * one run, and TearDown() waits for work to stop before taking things apart. The SQL helpers read
 * the register's database through m_check, while pushed() and records() read the simulator's.
 */
#include "SyncFixture.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"

#include "support/LayerQuery.h"

#include <QJsonDocument>

// sync() records just these types. "syncAlreadyRunning" is recorded but does not end the wait.
const QStringList kSyncEvents = {"syncBegin", "syncStatus",    "syncComplete",
                                 "syncError", "syncAuthError", "syncAlreadyRunning"};

QStringList SyncFixture::Run::texts() const
{
    QStringList out;
    for (const CustomEvent& e : events) {
        if (e.type() == "syncStatus") {
            out << e.params().value("text").toString();
        }
    }
    return out;
}

QStringList SyncFixture::Run::text2s() const
{
    QStringList out;
    for (const CustomEvent& e : events) {
        // Statuses without a second text are skipped, so positions here need not match those in
        // texts().
        if (e.type() == "syncStatus" && !e.params().value("text2").toString().isEmpty()) {
            out << e.params().value("text2").toString();
        }
    }
    return out;
}

QStringList SyncFixture::Run::statuses() const
{
    QStringList out;
    for (const CustomEvent& e : events) {
        if (e.type() == "syncStatus") {
            // Both parts are always joined, so an empty second text still leaves the separator, as
            // in "Confirming Invoices... | ".
            out << e.params().value("text").toString() + " | " +
                       e.params().value("text2").toString();
        }
    }
    return out;
}

void SyncFixture::startWith(const QStringList& simArgs)
{
    qputenv("ZELVIK_SECRET_STORE", "file");
    // The data folder must exist before the settings are initialised and the database is opened.
    m_dir = std::make_unique<TempDataDir>();
    Settings::_init();
    m_check = SQLite::create();
    ASSERT_TRUE(testsql::repair(*m_check));
    m_sim = std::make_unique<BackofficeSim>(simArgs);
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
    // The address contains the port, which is known once the simulator has started.
    m_sim->pointRegisterAtIt();
    BackofficeSim::storeDemoAccount();
    LangPack::_loadLangPack("en");
    ZelvikAPI::_init("en");
    Sync::_init();
}

void SyncFixture::TearDown()
{
    // Waits up to 20 seconds for the run and any API call to end, since both may still need the
    // simulator that is destroyed next.
    testloop::runUntil([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); },
                       20000);
    testloop::runUntilIdle();
    m_sim.reset();
    m_check.reset();
    testloop::runUntilIdle();
    m_dir.reset();
}

SyncFixture::Run SyncFixture::sync(const QStringList& types, int timeoutMs)
{
    Run out;
    // Listening starts before the run does, so events sent during _exec() itself are caught.
    EventRecorder rec(Sync::dispatcher(), kSyncEvents);
    out.run = Sync::_exec(types);
    // A final event counts only when it carries this run's number; one from another run must not
    // end the wait.
    const auto isFinal = [&] {
        for (const CustomEvent& e : rec.events()) {
            if ((e.type() == "syncComplete" || e.type() == "syncError" ||
                 e.type() == "syncAuthError") &&
                e.params().value("run").toInt() == out.run) {
                return true;
            }
        }
        return false;
    };
    testloop::runUntil(isFinal, timeoutMs);
    for (const CustomEvent& e : rec.events()) {
        if (e.params().value("run").toInt() != out.run) {
            continue;
        }
        out.events << e;
        if (e.type() == "syncComplete" || e.type() == "syncError" || e.type() == "syncAuthError") {
            out.final = e;
        }
    }
    testloop::runUntilIdle();
    return out;
}

void SyncFixture::syncSettings()
{
    const Run r = sync({"settings"});
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
}

std::optional<QVariantList> SyncFixture::sql(const QString& statement, const QVariantMap& values)
{
    return testsql::query(*m_check, statement, values, 10000);
}

QVariantList SyncFixture::rows(const QString& statement, const QVariantMap& values)
{
    // A failed statement is reported as a test failure here and gives an empty list; callers that
    // expect failure use sql() instead.
    const auto out = sql(statement, values);
    EXPECT_TRUE(out.has_value()) << statement.toStdString();
    return out.value_or(QVariantList());
}

qint64 SyncFixture::count(const QString& table, const QString& where)
{
    return value(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where))
        .toLongLong();
}

void SyncFixture::exec(const QString& statement, const QVariantMap& values)
{
    ASSERT_TRUE(sql(statement, values).has_value()) << statement.toStdString();
}

QVariant SyncFixture::value(const QString& statement)
{
    const QVariantList r = rows(statement);
    // The map is ordered by column name, not by SELECT order, so the statement should name a
    // single column. No row gives an invalid value.
    return r.isEmpty() ? QVariant() : r.first().toMap().first();
}

void SyncFixture::fault(const QString& action, const QString& kind, const QString& param, int times)
{
    // The default of -1 for times adds no limit to the request, because the simulator helper sends
    // only counts above zero.
    m_sim->fault(action, kind, param, times);
}

QList<QVariantMap> SyncFixture::pushed(const QString& set)
{
    QList<QVariantMap> out;
    for (const QVariant& v : m_sim->rows(
             QStringLiteral("SELECT * FROM pushes WHERE record_set = '%1' ORDER BY id").arg(set))) {
        QVariantMap r = v.toMap();
        // The pushed record is stored as JSON text; it is decoded under "row" so that tests can
        // reach its fields directly.
        r.insert("row", QJsonDocument::fromJson(r.value("row_json").toString().toUtf8())
                            .object()
                            .toVariantMap());
        out << r;
    }
    return out;
}

QList<QVariantMap> SyncFixture::records(const QString& set)
{
    QList<QVariantMap> out;
    for (const QVariant& v : m_sim->rows(
             QStringLiteral("SELECT * FROM records WHERE record_set = '%1' ORDER BY local_id")
                 .arg(set))) {
        out << v.toMap();
    }
    return out;
}

int SyncFixture::setDataRequests()
{
    return m_sim->actions().count("set_data");
}
