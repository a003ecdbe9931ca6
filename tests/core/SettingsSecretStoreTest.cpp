/*
 * Drives SecretStore against an in-memory keychain and a temporary data directory to check where
 * its fields end up: in a keychain entry when the keychain answers, in a private file when it does
 * not. The fixture's open() builds and loads a fresh store over the same keychain and directory,
 * so calling it again plays the part of a restart. Keychain writes are posted to the event loop,
 * so a test runs the loop until idle before it looks at the entries or at what became of the file.
 */
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TempDataDir.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Stands in for the operating system's keychain, which no build machine runs. Writes answer
// after the call, as the real one does.
class FakeKeychain : public Keychain, public std::enable_shared_from_this<FakeKeychain>
{
public:
    ReadResult read(const QString& key, int) override
    {
        // Counted before the answer is chosen, so a read that finds no service counts too.
        ++reads;
        if (!answers) {
            return {Status::Unavailable, {}, QStringLiteral("no service")};
        }
        const auto it = entries.constFind(key);
        return it == entries.constEnd() ? ReadResult{Status::NotFound, {}, {}}
                                        : ReadResult{Status::Found, it.value(), {}};
    }
    void write(const QString& key, const QString& text,
               std::function<void(bool, QString)> done) override
    {
        // The outcome is settled at the time of the call: changing failWrites before the loop runs
        // does not alter a write already posted.
        const bool ok = !failWrites;
        // The weak pointer keeps a posted write from prolonging the keychain's life. If the
        // keychain is gone when the step runs, the write is dropped and done is not called.
        Clock::post([self = weak_from_this(), key, text, ok, done = std::move(done)]() {
            const auto keychain = self.lock();
            if (!keychain) {
                return;
            }
            if (ok) {
                keychain->entries.insert(key, text);
            }
            if (done) {
                done(ok, ok ? QString() : QStringLiteral("refused"));
            }
        });
    }

    bool answers = true;
    bool failWrites = false;
    int reads = 0;
    QHash<QString, QString> entries;
};

QJsonObject record(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

unsigned modeOf(const QString& path)
{
    // Masking with 0777 leaves the permission bits without the file type. The failure value 0xffff
    // lies outside that range, so a missing file cannot pass for an expected mode.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777U : 0xffffU;
}

class SecretStoreTest : public ::testing::Test
{
protected:
    // Has to be owned by a shared_ptr: otherwise weak_from_this() would be empty and each posted
    // write would be dropped.
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    TempDataDir dir;

    std::unique_ptr<SecretStore> open()
    {
        auto store = std::make_unique<SecretStore>(QStringLiteral("AppDataEnc"),
                                                   SecretStore::Backend::Automatic, keychain);
        store->load();
        return store;
    }
};

} // namespace

TEST_F(SecretStoreTest, AnsweringKeychainHoldsTheFieldsAndNoFileIsWritten)
{
    auto store = open();
    EXPECT_TRUE(store->usesKeychain());
    store->setField(QStringLiteral("appData"), QStringLiteral("encoded"));
    EXPECT_TRUE(store->flush());
    testloop::runUntilIdle();
    EXPECT_FALSE(QFile::exists(store->filePath()));
    ASSERT_TRUE(keychain->entries.contains(store->keychainKey()));
    EXPECT_EQ(record(keychain->entries.value(store->keychainKey())),
              (QJsonObject{{QStringLiteral("appData"), QStringLiteral("encoded")}}));
    // The entry belongs to this data directory alone.
    EXPECT_TRUE(store->keychainKey().endsWith(dir.path()));

    // No file exists at this point, so the second store can have the value from the keychain entry
    // alone.
    auto again = open();
    EXPECT_EQ(again->field(QStringLiteral("appData")), "encoded");
}

TEST_F(SecretStoreTest, WithoutAnAnswerThePrivateFileIsUsed)
{
    keychain->answers = false;
    auto store = open();
    EXPECT_FALSE(store->usesKeychain());
    store->setField(QStringLiteral("appData"), QStringLiteral("encoded"));
    EXPECT_TRUE(store->flush());
    testloop::runUntilIdle();
    EXPECT_TRUE(keychain->entries.isEmpty());
    EXPECT_EQ(modeOf(store->filePath()), 0600U);
    EXPECT_EQ(open()->field(QStringLiteral("appData")), "encoded");
}

TEST_F(SecretStoreTest, FileOfAnEarlierRunMovesIntoTheKeychain)
{
    keychain->answers = false;
    {
        auto offline = open();
        offline->setField(QStringLiteral("appData"), QStringLiteral("from file"));
        offline->flush();
    }
    keychain->answers = true;
    // Entry and file now disagree, "older" against "from file". The reads below show that the file
    // wins.
    keychain->entries.insert(open()->keychainKey(), QStringLiteral(R"({"appData":"older"})"));

    // A refused write keeps the file, so nothing is lost.
    keychain->failWrites = true;
    auto store = open();
    EXPECT_EQ(store->field(QStringLiteral("appData")), "from file");
    store->flush();
    testloop::runUntilIdle();
    EXPECT_TRUE(QFile::exists(store->filePath()));

    keychain->failWrites = false;
    // No field is set between the two flushes, so this one has to repeat the refused write by
    // itself before the file can go.
    store->flush();
    testloop::runUntilIdle();
    EXPECT_FALSE(QFile::exists(store->filePath()));
    EXPECT_EQ(
        record(keychain->entries.value(store->keychainKey())).value(QStringLiteral("appData")),
        QStringLiteral("from file"));
    EXPECT_EQ(open()->field(QStringLiteral("appData")), "from file");
}

TEST_F(SecretStoreTest, DamagedKeychainEntryIsKeptUnderADatedKey)
{
    const QString key = open()->keychainKey();
    keychain->entries.insert(key, QStringLiteral("{not json"));
    auto store = open();
    EXPECT_TRUE(store->usesKeychain());
    EXPECT_EQ(store->field(QStringLiteral("appData")), "");
    // The copy is a keychain write like the others and lands once the loop has run.
    testloop::runUntilIdle();
    const QStringList keys = keychain->entries.keys();
    const auto copy = std::find_if(keys.begin(), keys.end(), [&](const QString& k) {
        return k.startsWith(key + QStringLiteral(".damaged-"));
    });
    ASSERT_NE(copy, keys.end());
    EXPECT_EQ(keychain->entries.value(*copy), "{not json");
}

TEST_F(SecretStoreTest, FileSwitchKeepsTheOperatingSystemKeychainOut)
{
    qputenv(SecretStore::kBackendEnvVar, "file");
    SecretStore store(QStringLiteral("AppDataEnc"));
    store.load();
    EXPECT_FALSE(store.usesKeychain());
    // A keychain handed in is used all the same.
    EXPECT_TRUE(open()->usesKeychain());
    // The one read comes from open(); the store on the file backend did not ask this keychain.
    EXPECT_EQ(keychain->reads, 1);
}
