/*
 * Checks that the data folder ends up with mode 0700 and its files with 0600, whatever umask the
 * process runs under. The test goes through a start-up with settings, secrets, a damaged store and
 * a database, lists the modes, then opens everything up and checks that using the folder again
 * narrows it. Umask and data folder belong to the whole process, so the fixture puts both back.
 */
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned modeOf(const QString& path)
{
    struct stat info
    {
    };
    // The failure value has bits outside 0777, so it can never equal a real mode and a missing
    // path fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0xffff;
    }
    return info.st_mode & 0777U;
}

// "name mode" for every file of the folder, so a failure names the file that is too open.
QStringList modes(const QString& dir)
{
    QStringList out;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        out << QStringLiteral("%1 %2").arg(name).arg(modeOf(dir + '/' + name), 4, 8, QChar('0'));
    }
    return out;
}

// Builds the expected list from the actual one by keeping each name and replacing its mode. The
// name is taken up to the first space, so file names must not contain one.
QStringList allPrivate(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names) {
        out << n.section(' ', 0, 0) + QStringLiteral(" 0600");
    }
    return out;
}

std::string text(const QStringList& list)
{
    return list.join(QStringLiteral(", ")).toStdString();
}

bool sql(const std::shared_ptr<SQLite>& db, const QString& statement)
{
    EventRecorder rec(db->dispatcher(), {"sqlComplete", "sqlError"});
    db->_sqlQuery(statement);
    const auto e = rec.waitFor({"sqlComplete", "sqlError"});
    return e && e->type() == "sqlComplete";
}

class DataDirPermissionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv(SecretStore::kBackendEnvVar, "file");
        // The umask can only be read by setting it, so it is changed for a moment and put straight
        // back.
        m_umask = ::umask(077);
        ::umask(m_umask);
    }
    void TearDown() override
    {
        ::umask(m_umask);
        AppPaths::setDataDir(QString());
    }
    mode_t m_umask = 022;
};

} // namespace

TEST_F(DataDirPermissionsTest, TheDataDirectoryAndItsFilesAreTheOwnersAloneWhateverTheUmask)
{
    // With umask 0 nothing is masked away, and with 022 others could still read. Private modes
    // under both must therefore come from the code itself.
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(QStringLiteral("umask %1").arg(mask, 3, 8, QChar('0')).toStdString());
        ::umask(mask);
        QTemporaryDir root;
        // A subfolder that does not exist yet, so its mode is set by the code under test and not
        // by QTemporaryDir.
        const QString dir = root.filePath(QStringLiteral("data"));
        AppPaths::setDataDir(dir);

        // A start-up and a day's first writes: both stores, a damaged store kept aside, the
        // database with its write-ahead log and shared-memory file.
        Settings::_init();
        ASSERT_TRUE(Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1")));
        ASSERT_TRUE(Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, "geslo"));
        {
            QFile damaged(dir + QStringLiteral("/AppData.json"));
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("not a store");
        }
        Settings::_init();
        // Stays open until the end of the pass, because SQLite normally removes the -wal and -shm
        // files when the last connection closes.
        auto db = SQLite::create();
        ASSERT_TRUE(sql(db, QStringLiteral("CREATE TABLE probe (x INTEGER)")));
        ASSERT_TRUE(sql(db, QStringLiteral("INSERT INTO probe (x) VALUES (1)")));

        EXPECT_EQ(modeOf(dir), 0700U);
        const QStringList files = modes(dir);
        for (const char* name : {"data.db", "data.db-wal", "data.db-shm", "AppData.json",
                                 "AppDataEnc.json", "AppData.json.damaged-"}) {
            // Matches part of a name, as the name of the damaged store goes on after its dash.
            EXPECT_FALSE(files.filter(QLatin1String(name)).isEmpty()) << name;
        }
        EXPECT_EQ(text(files), text(allPrivate(files)));

        // What an earlier run left open to others is narrowed when the folder is next used.
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        for (const QString& f : files) {
            const QByteArray path = QFile::encodeName(dir + '/' + f.section(' ', 0, 0));
            ASSERT_EQ(::chmod(path.constData(), 0666), 0);
        }
        AppPaths::setDataDir(dir);
        EXPECT_EQ(AppPaths::dataDir(), dir);
        EXPECT_EQ(modeOf(dir), 0700U);
        // Compared with the list from before, so the check also fails if a file was lost or added.
        EXPECT_EQ(text(modes(dir)), text(allPrivate(files)));

        // The database is closed and its remaining work done before root removes the folder at the
        // end of the pass.
        db.reset();
        testloop::runUntilIdle();
        AppPaths::setDataDir(QString());
    }
}
