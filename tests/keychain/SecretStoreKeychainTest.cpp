#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/StoreEncoding.h"
#include "platform/AppPaths.h"
#include "platform/OsKeychain.h"
#include "platform/SecretStore.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/SessionKeyring.h"
#include "support/TempDataDir.h"
#include "support/WarningLog.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

const QString kStore = QStringLiteral("AppDataEnc");
const QString kPassword = QStringLiteral("pw-7Hq2-zVx9");
const QString kCode = QStringLiteral("ACT-5512-9034-7781");

unsigned modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777U : 0xffffU;
}

QVariantMap fieldsOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
}

// The files of `dir` that give `secret` away: in their bytes, or in a field that only needs the
// settings encoding undone.
QStringList filesRevealing(const QString& dir, const QString& secret)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found << path + QStringLiteral(" (unreadable)");
            continue;
        }
        const QByteArray bytes = file.readAll();
        bool reveals = bytes.contains(secret.toUtf8());
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        for (auto field = object.begin(); field != object.end() && !reveals; ++field) {
            const auto decoded = StoreEncoding::decode(field.value().toString());
            reveals = decoded && QJsonDocument(QJsonObject::fromVariantMap(*decoded))
                                     .toJson()
                                     .contains(secret.toUtf8());
        }
        if (reveals) {
            found << path;
        }
    }
    return found;
}

// Runs against a desktop keychain of this test program's own. The register's code is used as
// it ships: no keychain handed in, the operating system's one found through the session bus.
class RealKeychainTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_keyring = new SessionKeyring;
        s_started = s_keyring->start();
    }
    static void TearDownTestSuite()
    {
        delete s_keyring;
        s_keyring = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_started) << s_keyring->errorText().toStdString();
        if (!s_keyring->keyringAnswers()) {
            ASSERT_TRUE(s_keyring->startKeyring()) << s_keyring->errorText().toStdString();
        }
        // The test main keeps the machine's keychain out of every other test.
        qunsetenv(SecretStore::kBackendEnvVar);
    }
    void TearDown() override { qputenv(SecretStore::kBackendEnvVar, "file"); }

    static std::unique_ptr<SecretStore> open()
    {
        auto store = std::make_unique<SecretStore>(kStore);
        store->load();
        return store;
    }

    // The entry as a reader of the keychain sees it, once it holds `field` = `value` (the
    // store's writes are answered later).
    static QVariantMap waitForEntry(const QString& key, const QString& field, const QString& value)
    {
        OsKeychain keychain(QCoreApplication::applicationName());
        QVariantMap fields;
        testloop::runUntil([&] {
            const Keychain::ReadResult read = keychain.read(key, SecretStore::kKeychainTimeoutMs);
            fields = read.status == Keychain::Status::Found ? fieldsOf(read.text) : QVariantMap();
            return fields.value(field).toString() == value;
        });
        return fields;
    }

    static inline SessionKeyring* s_keyring = nullptr;
    static inline bool s_started = false;
    TempDataDir dir;
};

TEST_F(RealKeychainTest, FieldsComeBackAfterARestartOfTheStore)
{
    QString key;
    {
        auto store = open();
        ASSERT_TRUE(store->usesKeychain());
        store->setField(QStringLiteral("appData"), QStringLiteral("first"));
        store->flush();
        key = store->keychainKey();
        waitForEntry(key, QStringLiteral("appData"), QStringLiteral("first"));
    }
    {
        auto store = open();
        EXPECT_TRUE(store->usesKeychain());
        EXPECT_EQ(store->field(QStringLiteral("appData")), "first");
        // An entry that is there already is replaced.
        store->setField(QStringLiteral("appData"), QStringLiteral("second"));
        store->setField(QStringLiteral("other"), QStringLiteral("kept too"));
        store->flush();
        waitForEntry(key, QStringLiteral("other"), QStringLiteral("kept too"));
    }
    auto store = open();
    EXPECT_EQ(store->field(QStringLiteral("appData")), "second");
    EXPECT_EQ(store->field(QStringLiteral("other")), "kept too");
    EXPECT_FALSE(QFile::exists(store->filePath()));
    // It went to this program's own keyring, which keeps it encrypted.
    const QString keyrings = s_keyring->keyringDir() + QStringLiteral("/.local/share/keyrings");
    EXPECT_TRUE(QFile::exists(keyrings + QStringLiteral("/login.keyring")));
    EXPECT_EQ(filesRevealing(keyrings, QStringLiteral("kept too")), QStringList());
}

TEST_F(RealKeychainTest, EachDataDirectoryHasItsOwnEntry)
{
    TempDataDir second;
    const QStringList dirs{dir.path(), second.path()};
    QStringList keys;
    for (const QString& path : dirs) {
        AppPaths::setDataDir(path);
        auto store = open();
        store->setField(QStringLiteral("appData"), QStringLiteral("of ") + path);
        store->flush();
        keys << store->keychainKey();
        waitForEntry(store->keychainKey(), QStringLiteral("appData"), QStringLiteral("of ") + path);
    }
    EXPECT_NE(keys.at(0), keys.at(1));
    for (const QString& path : dirs) {
        AppPaths::setDataDir(path);
        EXPECT_EQ(open()->field(QStringLiteral("appData")), QStringLiteral("of ") + path);
    }
}

TEST_F(RealKeychainTest, CredentialsFileOfAnEarlierRunMovesIntoTheKeychain)
{
    {
        SecretStore offline(kStore, SecretStore::Backend::File);
        offline.load();
        offline.setField(QStringLiteral("appData"), QStringLiteral("from the file"));
        ASSERT_TRUE(offline.flush());
    }
    const QString file = dir.file(kStore + QStringLiteral(".json"));
    ASSERT_TRUE(QFile::exists(file));

    auto store = open();
    EXPECT_TRUE(store->usesKeychain());
    EXPECT_EQ(store->field(QStringLiteral("appData")), "from the file");
    store->flush();
    waitForEntry(store->keychainKey(), QStringLiteral("appData"), QStringLiteral("from the file"));
    EXPECT_TRUE(testloop::runUntil([&] { return !QFile::exists(file); }));
    store.reset();
    EXPECT_EQ(open()->field(QStringLiteral("appData")), "from the file");
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(RealKeychainTest, NoSecretIsLeftInTheDataDirectory)
{
    // The register's own way in: the settings, a file of an earlier run without a keychain, then
    // a start with one.
    qputenv(SecretStore::kBackendEnvVar, "file");
    Settings::_init();
    Settings::_writeLocalEncryptedSettings(SettingsKeys::user, QStringLiteral("cashier@shop"));
    Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, kPassword);
    ASSERT_EQ(filesRevealing(dir.path(), kPassword).size(), 1);
    qunsetenv(SecretStore::kBackendEnvVar);

    Settings::_init();
    // The general writer is given the code: it is a credential all the same.
    Settings::_writeLocalSettings(SettingsKeys::code, kCode);
    Settings::_writeLocalSettings(SettingsKeys::device_lang, QStringLiteral("en"));
    const QString key = SecretStore(kStore).keychainKey();
    OsKeychain keychain(QCoreApplication::applicationName());
    ASSERT_TRUE(testloop::runUntil([&] {
        const auto read = keychain.read(key, SecretStore::kKeychainTimeoutMs);
        const auto credentials =
            StoreEncoding::decode(fieldsOf(read.text).value(QStringLiteral("appData")).toString());
        return credentials && credentials->value(SettingsKeys::code).toString() == kCode &&
               !QFile::exists(dir.file(kStore + QStringLiteral(".json")));
    }));

    EXPECT_EQ(filesRevealing(dir.path(), kPassword), QStringList());
    EXPECT_EQ(filesRevealing(dir.path(), kCode), QStringList());
    // …and the settings are still there.
    EXPECT_EQ(filesRevealing(dir.path(), QStringLiteral("device_lang")).size(), 1);

    Settings::_init();
    EXPECT_EQ(Settings::secret(SettingsKeys::pass), kPassword);
    EXPECT_EQ(Settings::text(SettingsKeys::code), kCode);
    EXPECT_EQ(Settings::secret(SettingsKeys::user), "cashier@shop");
}

TEST_F(RealKeychainTest, ServiceStoppedMidRunLeavesTheFieldsInThePrivateFile)
{
    auto store = open();
    ASSERT_TRUE(store->usesKeychain());
    store->setField(QStringLiteral("appData"), QStringLiteral("before"));
    store->flush();
    waitForEntry(store->keychainKey(), QStringLiteral("appData"), QStringLiteral("before"));

    ASSERT_TRUE(s_keyring->stopKeyring());
    {
        WarningLog warnings;
        store->setField(QStringLiteral("other"), QStringLiteral("after"));
        store->flush();
        ASSERT_TRUE(testloop::runUntil([&] { return QFile::exists(store->filePath()); }));
        EXPECT_TRUE(warnings.contains(QStringLiteral("was not saved")))
            << warnings.lines().join('\n').toStdString();
        EXPECT_TRUE(warnings.contains(store->filePath()));
    }
    EXPECT_EQ(modeOf(store->filePath()), 0600U);

    // A start while the service is still away reads the file: nothing is lost.
    {
        auto offline = open();
        EXPECT_FALSE(offline->usesKeychain());
        EXPECT_EQ(offline->field(QStringLiteral("appData")), "before");
        EXPECT_EQ(offline->field(QStringLiteral("other")), "after");
    }

    // Once it is back, the fields go into it and the file goes away.
    ASSERT_TRUE(s_keyring->startKeyring()) << s_keyring->errorText().toStdString();
    store = open();
    EXPECT_TRUE(store->usesKeychain());
    EXPECT_EQ(store->field(QStringLiteral("other")), "after");
    store->flush();
    const QVariantMap entry =
        waitForEntry(store->keychainKey(), QStringLiteral("other"), QStringLiteral("after"));
    EXPECT_EQ(entry.value(QStringLiteral("appData")).toString(), "before");
    EXPECT_TRUE(testloop::runUntil([&] { return !QFile::exists(store->filePath()); }));
}

// No service on the bus at all, and one that holds its name but never answers: the load gives
// up (the latter after the wait), and the credentials go to the private file.
TEST_F(RealKeychainTest, WithoutAnAnsweringServiceThePrivateFileIsUsed)
{
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "service that does not answer" : "no service");
        TempDataDir own;
        if (frozen) {
            ASSERT_TRUE(s_keyring->startKeyring());
            s_keyring->freezeKeyring();
        } else {
            ASSERT_TRUE(s_keyring->stopKeyring());
        }
        WarningLog warnings;
        auto store = open();
        EXPECT_FALSE(store->usesKeychain());
        EXPECT_TRUE(warnings.contains(QStringLiteral("Keychain not available")));
        store->setField(QStringLiteral("appData"), QStringLiteral("offline"));
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(modeOf(store->filePath()), 0600U);
        SecretStore file(kStore, SecretStore::Backend::File);
        file.load();
        EXPECT_EQ(file.field(QStringLiteral("appData")), "offline");
    }
}

} // namespace
