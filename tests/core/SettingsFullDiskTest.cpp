#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/SecretStore.h"
#include "support/TempDataDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A full disk, made real: a child process whose file-size limit lets every write fail past a
// few bytes (EFBIG; the signal that would end it is ignored). Whatever the child tries to save,
// the stores' files must keep their previous bytes, and the writer must say it did not save.

namespace {

bool g_notSavedLogged = false;

void noteWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("not saved"))) {
        g_notSavedLogged = true;
    }
}

std::string readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
}

std::string listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

// Exit codes of the child.
enum ChildResult {
    Done = 0,
    ReportedSaved = 1,
    NotLogged = 2,
    NoLimit = 3,
};

// Runs `save` in a child whose writes fail beyond `limit` bytes; answers the child's code.
int runWithFullDisk(rlim_t limit, const std::function<bool()>& save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            ::_exit(NoLimit);
        }
        qInstallMessageHandler(&noteWarnings);
        const bool saved = save();
        ::_exit(saved ? ReportedSaved : (g_notSavedLogged ? Done : NotLogged));
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

class SettingsFullDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv(SecretStore::kBackendEnvVar, "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        ASSERT_TRUE(Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1")));
        ASSERT_TRUE(Settings::_writeLocalPrintTemplates(QStringLiteral("invoice"),
                                                        QStringLiteral("<text>R</text>")));
        ASSERT_TRUE(Settings::_writeLocalEncryptedSettings(SettingsKeys::deviceID,
                                                           QStringLiteral("D").repeated(64)));
        ASSERT_TRUE(Settings::_writeLocalEncryptedSettings(SettingsKeys::user,
                                                           QStringLiteral("ana@zelvik.example")));
        ASSERT_TRUE(
            Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, QStringLiteral("geslo")));
        ASSERT_TRUE(Settings::_writeLocalSettings(SettingsKeys::code, QStringLiteral("DEMO2026")));
    }
    void TearDown() override { m_dir.reset(); }

    std::unique_ptr<TempDataDir> m_dir;
};

} // namespace

TEST_F(SettingsFullDiskTest, AFailedSaveKeepsTheOldFileByteForByteAndSaysSo)
{
    const QString appData = m_dir->file(QStringLiteral("AppData.json"));
    const QString credentials = m_dir->file(QStringLiteral("AppDataEnc.json"));
    const std::string appBefore = readFile(appData);
    const std::string credentialsBefore = readFile(credentials);
    ASSERT_GT(appBefore.size(), 16U);
    ASSERT_GT(credentialsBefore.size(), 16U);
    const std::string filesBefore = listing(m_dir->path());

    struct Case
    {
        const char* name;
        std::function<bool()> save;
    };
    const QList<Case> cases = {
        {"settings",
         [] { return Settings::_writeLocalSettings(SettingsKeys::shifts, QStringLiteral("1")); }},
        {"print template",
         [] {
             return Settings::_writeLocalPrintTemplates(QStringLiteral("order"),
                                                        QStringLiteral("<text>N</text>"));
         }},
        {"credentials",
         [] {
             return Settings::_writeLocalEncryptedSettings(SettingsKeys::pass,
                                                           QStringLiteral("novo geslo"));
         }},
        {"code", [] { return Settings::_writeLocalSettings(SettingsKeys::code, "NEW1"); }},
        // Start-up saves both stores again; a full disk then must not empty them either.
        {"start-up",
         [] {
             Settings::_init();
             return false;
         }},
    };
    // No byte can be written at all, or a short part of the file can.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{16}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
            EXPECT_EQ(runWithFullDisk(limit, c.save), Done);
            EXPECT_EQ(readFile(appData), appBefore);
            EXPECT_EQ(readFile(credentials), credentialsBefore);
            // No temporary file is left behind either.
            EXPECT_EQ(listing(m_dir->path()), filesBefore);
        }
    }

    // Without the limit the same write succeeds.
    EXPECT_TRUE(Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, "novo geslo"));
    EXPECT_NE(readFile(credentials), credentialsBefore);
}

TEST_F(SettingsFullDiskTest, AFirstSaveThatFailsLeavesNoFileBehind)
{
    struct Case
    {
        const char* file;
        std::function<bool()> save;
    };
    const QList<Case> cases = {
        {"AppData.json",
         [] { return Settings::_writeLocalSettings(SettingsKeys::shifts, QStringLiteral("1")); }},
        {"AppDataEnc.json",
         [] { return Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, "novo geslo"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = m_dir->file(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFile::remove(path));
        const std::string others = listing(m_dir->path());
        EXPECT_EQ(runWithFullDisk(0, c.save), Done);
        // Nothing at all rather than an empty file, which the next start would take as damaged.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(listing(m_dir->path()), others);
        EXPECT_TRUE(c.save());
        EXPECT_TRUE(QFile::exists(path));
    }
}
