#include "platform/SecretStore.h"
#include "support/TempDataDir.h"
#include "support/WarningLog.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

// Sets an environment variable (or removes it, for no value) and puts the old one back.
class EnvScope
{
public:
    EnvScope(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~EnvScope()
    {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// The machine has no session bus at all (a build machine, a kiosk without a desktop): the
// operating system's keychain answers at once that it is not there, and the credentials go to
// the private file. Nothing of this process has reached a bus before, so the keychain code
// really looks for one.
TEST(SecretStoreWithoutBus, CredentialsGoToThePrivateFile)
{
    TempDataDir dir;
    const EnvScope useKeychain(SecretStore::kBackendEnvVar, std::nullopt);
    const EnvScope noBus("DBUS_SESSION_BUS_ADDRESS",
                         "unix:path=" + QFile::encodeName(dir.file(QStringLiteral("no-bus"))));
    // No display either, so no bus is started on the fly.
    const EnvScope noDisplay("DISPLAY", std::nullopt);
    const EnvScope noWayland("WAYLAND_DISPLAY", std::nullopt);

    WarningLog warnings;
    SecretStore store(QStringLiteral("AppDataEnc"));
    store.load();
    EXPECT_FALSE(store.usesKeychain());
    EXPECT_TRUE(warnings.contains(QStringLiteral("Keychain not available")))
        << warnings.lines().join('\n').toStdString();
    store.setField(QStringLiteral("appData"), QStringLiteral("offline"));
    ASSERT_TRUE(store.flush());

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777U, 0600U);

    SecretStore again(QStringLiteral("AppDataEnc"));
    again.load();
    EXPECT_FALSE(again.usesKeychain());
    EXPECT_EQ(again.field(QStringLiteral("appData")), "offline");
}
