/*
 * Runs the static Settings interface against real files in a temporary directory and checks both
 * sides: what the readers return and what AppData.json and AppDataEnc.json hold. SetUp selects the
 * file backend, makes the directory and calls _init(), in that order. A further _init() inside a
 * test loads the stores from disk again and stands for a restart. The damage tests rewrite a store
 * file between a save and such a restart, with a fake clock fixing the time that goes into the
 * names of the copies kept aside.
 */
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/StoreEncoding.h"
#include "platform/SecretStore.h"
#include "support/FakeClockScope.h"
#include "support/QtPrinters.h"
#include "support/TempDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Collects the warnings logged while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        // Set before the handler is installed, so that the first message already finds its log.
        // There is one such pointer for the process, so two logs must not live at the same time:
        // the inner one would clear it for the outer.
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        // The reverse order of the constructor: the previous handler is back in place before the
        // pointer is cleared.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    bool contains(const QString& part) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const QString& line) { return line.contains(part); });
    }
    QStringList lines() const { return m_lines; }

private:
    // Qt takes a plain function pointer as its handler, so this is static and reaches the log
    // through s_current. Messages of other types are swallowed while the log lives; nothing is
    // passed on to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (s_current && type == QtWarningMsg) {
            s_current->m_lines << message;
        }
    }
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

QJsonObject readStore(const TempDataDir& dir, const QString& name)
{
    // A missing file and a text that is not a JSON object both give an empty object. Looking up a
    // field then yields an undefined value, which differs from a field holding an empty text.
    QFile file(dir.file(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves this helper but not the test that called it, and it needs a function
    // returning void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    // An unreadable file gives the same empty result as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned modeOf(const QString& path)
{
    struct stat info
    {
    };
    // The value for a failed stat is larger than 0777, so it cannot equal a mode a test expects.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0xffff;
    }
    return info.st_mode & 0777U;
}

QStringList damagedCopies(const TempDataDir& dir, const QString& store)
{
    // Gives bare file names without the directory; pass them through dir().file() before opening
    // them.
    return QDir(dir.path()).entryList({store + QStringLiteral(".damaged-*")}, QDir::Files);
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before _init(), which loads the credentials: with the file backend chosen they
        // land in AppDataEnc.json, where the tests can read them.
        qputenv(SecretStore::kBackendEnvVar, "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
    }
    void TearDown() override
    {
        // The application version belongs to the whole process. A test that sets it would
        // otherwise pass it on to the next one.
        QCoreApplication::setApplicationVersion(QString());
        m_dir.reset();
    }
    const TempDataDir& dir() const { return *m_dir; }

    // Held by pointer so that SetUp and TearDown decide when the directory comes and goes, rather
    // than the fixture's construction.
    std::unique_ptr<TempDataDir> m_dir;
};

} // namespace

TEST_F(SettingsTest, FirstStartCreatesBothStoresEmpty)
{
    EXPECT_TRUE(Settings::_local_data().isEmpty());
    EXPECT_TRUE(Settings::_local_print_template().isEmpty());
    EXPECT_TRUE(Settings::_local_encrypted_data().isEmpty());
    EXPECT_EQ(Settings::_appVer(), QStringLiteral(ZELVIK_VERSION));

    const QJsonObject app = readStore(dir(), QStringLiteral("AppData.json"));
    EXPECT_EQ(app.value(QStringLiteral("appVer")).toString(), QStringLiteral(ZELVIK_VERSION));
    // Compares with a text value, not with an undefined one, so the field has to be present in the
    // file although it holds nothing yet.
    EXPECT_EQ(app.value(QStringLiteral("appData")), QJsonValue(QString()));
    EXPECT_EQ(app.value(QStringLiteral("printTemplates")), QJsonValue(QString()));
    const QJsonObject credentials = readStore(dir(), QStringLiteral("AppDataEnc.json"));
    // The whole key list is compared: the credential store carries no version field beside its
    // data.
    EXPECT_EQ(credentials.keys(), QStringList{QStringLiteral("appData")});
    EXPECT_EQ(credentials.value(QStringLiteral("appData")), QJsonValue(QString()));
    EXPECT_EQ(modeOf(dir().file(QStringLiteral("AppDataEnc.json"))), 0600U);

    // Nothing on a new device counts as on or as a number.
    EXPECT_FALSE(Settings::isOn(SettingsKeys::orders));
    EXPECT_EQ(Settings::number(SettingsKeys::bp_id), 0);
    EXPECT_EQ(Settings::text(SettingsKeys::printing_type, QStringLiteral("noprinter")),
              "noprinter");
}

TEST_F(SettingsTest, VersionOfTheFirstStartIsKept)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("7.1"));
    // The fixture's own directory already had its first start in SetUp, so its file is stamped
    // with a version. A second, untouched directory is needed to watch a first start under 7.1.
    TempDataDir fresh;
    Settings::_init();
    EXPECT_EQ(Settings::_appVer(), "7.1");
    QCoreApplication::setApplicationVersion(QStringLiteral("7.2"));
    Settings::_init();
    // Two versions are in play after the update: _appVer() reports the running program, 7.2, while
    // the file goes on naming the version that created it, 7.1.
    EXPECT_EQ(Settings::_appVer(), "7.2");
    EXPECT_EQ(readStore(fresh, QStringLiteral("AppData.json")).value(QStringLiteral("appVer")),
              QJsonValue(QStringLiteral("7.1")));
}

TEST_F(SettingsTest, WritesSurviveARestart)
{
    Settings::_writeLocalSettings(SettingsKeys::device_lang, QStringLiteral("si"));
    // Numbers are written here but come back through text() after the restart as "15" and "1.5",
    // without padding or added decimals.
    Settings::_writeLocalSettings(SettingsKeys::doc_num_length, 15);
    Settings::_writeLocalSettings(SettingsKeys::amount_min, 1.5);
    // A null value is stored as a key with nothing in it. The checks below tell this from an
    // absent key: contains() is true, while the readers treat it as off and zero.
    Settings::_writeLocalSettings(SettingsKeys::orders, QVariant());
    Settings::_writeLocalSettings(SettingsKeys::company_title,
                                  QStringLiteral("Žaba's \\ \"d.o.o.\""));
    Settings::_writeLocalEncryptedSettings(SettingsKeys::user, QStringLiteral("demo@zelvik.si"));
    Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, QStringLiteral("pa'ss"));
    Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice,
                                        QStringLiteral("[b]Račun[/b]"));
    // Copies taken before the restart. Comparing whole maps afterwards also catches a key that was
    // lost, added or changed its type on the way through the file.
    const QVariantMap data = Settings::_local_data();
    const QVariantMap credentials = Settings::_local_encrypted_data();
    const QVariantMap templates = Settings::_local_print_template();

    Settings::_init();
    EXPECT_EQ(Settings::_local_data(), data);
    EXPECT_EQ(Settings::_local_encrypted_data(), credentials);
    EXPECT_EQ(Settings::_local_print_template(), templates);
    EXPECT_EQ(Settings::text(SettingsKeys::device_lang), "si");
    EXPECT_EQ(Settings::text(SettingsKeys::doc_num_length), "15");
    EXPECT_EQ(Settings::text(SettingsKeys::amount_min), "1.5");
    EXPECT_TRUE(Settings::_local_data().contains(SettingsKeys::orders));
    EXPECT_TRUE(Settings::_local_data().value(SettingsKeys::orders).isNull());
    EXPECT_FALSE(Settings::isOn(SettingsKeys::orders));
    EXPECT_EQ(Settings::number(SettingsKeys::orders), 0);
    EXPECT_EQ(Settings::text(SettingsKeys::company_title), "Žaba's \\ \"d.o.o.\"");
    EXPECT_EQ(Settings::secret(SettingsKeys::pass), "pa'ss");
    EXPECT_EQ(Settings::printTemplate(SettingsKeys::PrintTemplate::invoice), "[b]Račun[/b]");

    // The stores hold the encoding of the objects, and the credentials only in their own file.
    const QJsonObject app = readStore(dir(), QStringLiteral("AppData.json"));
    // decode() gives an optional, so this comparison also fails if the stored text cannot be
    // decoded.
    EXPECT_EQ(StoreEncoding::decode(app.value(QStringLiteral("appData")).toString()), data);
    EXPECT_FALSE(readFile(dir().file(QStringLiteral("AppData.json"))).contains("demo@zelvik.si"));
    EXPECT_EQ(modeOf(dir().file(QStringLiteral("AppDataEnc.json"))), 0600U);
}

TEST_F(SettingsTest, ActivationCodeIsACredential)
{
    // Written through the call for ordinary settings, yet the value is routed to the credentials
    // by its key. Both text() and secret() find it there, so callers need not know which store
    // holds it.
    Settings::_writeLocalSettings(SettingsKeys::code, QStringLiteral("AB12CD"));
    EXPECT_FALSE(Settings::_local_data().contains(SettingsKeys::code));
    EXPECT_EQ(Settings::_local_encrypted_data().value(SettingsKeys::code).toString(), "AB12CD");
    EXPECT_EQ(Settings::text(SettingsKeys::code), "AB12CD");
    EXPECT_EQ(Settings::secret(SettingsKeys::code), "AB12CD");

    Settings::_init();
    EXPECT_EQ(Settings::secret(SettingsKeys::code), "AB12CD");
    const QJsonObject app = readStore(dir(), QStringLiteral("AppData.json"));
    // Checks the file as well as the map in memory: the code must not have reached the ordinary
    // store on its way to the other one.
    EXPECT_FALSE(StoreEncoding::decode(app.value(QStringLiteral("appData")).toString())
                     ->contains(SettingsKeys::code));
}

TEST_F(SettingsTest, TemplatesAndSettingsAreSavedApart)
{
    Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1"));
    Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::order, QStringLiteral("x"));
    // Both fields are filled first, so that a save which dropped or rebuilt the other field would
    // show up as a difference.
    const QJsonObject before = readStore(dir(), QStringLiteral("AppData.json"));

    Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice, QStringLiteral("y"));
    const QJsonObject afterTemplate = readStore(dir(), QStringLiteral("AppData.json"));
    // The stored texts are compared as they stand, without decoding: saving a template must leave
    // the settings field exactly as it was, and the reverse holds for the setting saved below.
    EXPECT_EQ(afterTemplate.value(QStringLiteral("appData")),
              before.value(QStringLiteral("appData")));
    EXPECT_NE(afterTemplate.value(QStringLiteral("printTemplates")),
              before.value(QStringLiteral("printTemplates")));

    Settings::_writeLocalSettings(SettingsKeys::shifts, QStringLiteral("1"));
    const QJsonObject afterSetting = readStore(dir(), QStringLiteral("AppData.json"));
    EXPECT_EQ(afterSetting.value(QStringLiteral("printTemplates")),
              afterTemplate.value(QStringLiteral("printTemplates")));
    EXPECT_EQ(afterSetting.value(QStringLiteral("appVer")), before.value(QStringLiteral("appVer")));
}

TEST_F(SettingsTest, ReadersTreatOtherFormsAsOffZeroOrDefault)
{
    const struct
    {
        // Each row gives one stored value and what the four readers make of it. The readers for
        // numbers are called with -1 as their default, so -1 in a row means that the value was not
        // accepted as a number. "1.5" is a number but no integer, so it gives 1.5 and -1, while
        // "15.0" counts as the integer 15. "01" reads as 1 but is off, because the switch wants
        // exactly "1". Text comes back as stored, blanks included.
        QVariant value;
        bool on;
        double number;
        qint64 integer;
        const char* text;
    } cases[] = {
        {QStringLiteral("1"), true, 1, 1, "1"},
        {QStringLiteral("0"), false, 0, 0, "0"},
        {QStringLiteral("15"), false, 15, 15, "15"},
        {QStringLiteral("15.0"), false, 15, 15, "15.0"},
        {QStringLiteral("1.5"), false, 1.5, -1, "1.5"},
        {QStringLiteral(" 2 "), false, 2, 2, " 2 "},
        {QStringLiteral("01"), false, 1, 1, "01"},
        {QStringLiteral("true"), false, -1, -1, "true"},
        {QStringLiteral("12abc"), false, -1, -1, "12abc"},
        {QStringLiteral("nan"), false, -1, -1, "nan"},
        {QStringLiteral("1e999"), false, -1, -1, "1e999"},
        {QStringLiteral(""), false, -1, -1, "<default>"},
        {QVariant(), false, -1, -1, "<default>"},
    };
    for (const auto& c : cases) {
        // The same key is overwritten for each row, so the null row also shows that a null
        // replaces an earlier value.
        Settings::_writeLocalSettings(SettingsKeys::zoom, c.value);
        const std::string label = c.value.toString().toStdString();
        EXPECT_EQ(Settings::isOn(SettingsKeys::zoom), c.on) << label;
        EXPECT_EQ(Settings::number(SettingsKeys::zoom, -1), c.number) << label;
        EXPECT_EQ(Settings::integer(SettingsKeys::zoom, -1), c.integer) << label;
        EXPECT_EQ(Settings::text(SettingsKeys::zoom, QStringLiteral("<default>")),
                  QString::fromUtf8(c.text))
            << label;
    }
    // This key was not written in this test, so the readers fall back just as they do for a null.
    EXPECT_FALSE(Settings::isOn(SettingsKeys::partners)); // absent
    EXPECT_EQ(Settings::number(SettingsKeys::partners, 7), 7);
}

TEST_F(SettingsTest, SwitchRuleForDatabaseFlags)
{
    // The type counts, not what the value converts to: an integer 1 and the text "1" are on, while
    // a boolean true is off although it would convert to 1.
    EXPECT_TRUE(Settings::isOnValue(QVariant(1)));
    EXPECT_TRUE(Settings::isOnValue(QVariant(qint64(1))));
    EXPECT_TRUE(Settings::isOnValue(QVariant(QStringLiteral("1"))));
    EXPECT_FALSE(Settings::isOnValue(QVariant(0)));
    EXPECT_FALSE(Settings::isOnValue(QVariant(2)));
    EXPECT_FALSE(Settings::isOnValue(QVariant(-1)));
    EXPECT_FALSE(Settings::isOnValue(QVariant(true)));
    EXPECT_FALSE(Settings::isOnValue(QVariant()));
    EXPECT_FALSE(Settings::isOnValue(QVariant(QStringLiteral("yes"))));
}

TEST_F(SettingsTest, StoredNumbersOfAnotherWriterAreRead)
{
    // A store written by hand or by an older tool may hold JSON numbers instead of texts.
    QJsonObject app = readStore(dir(), QStringLiteral("AppData.json"));
    const QByteArray json = R"({"orders":1,"shifts":0,"zoom":80,"date_format":["d.m.Y"]})";
    // The text is put together from Base64 and the cut rule instead of going through encode(),
    // which leaves the number types of the JSON as written. The other fields of the store stay as
    // the first start made them.
    app.insert(QStringLiteral("appData"),
               StoreEncoding::toStoredText(QString::fromLatin1(json.toBase64())));
    writeFile(dir().file(QStringLiteral("AppData.json")), QJsonDocument(app).toJson());
    Settings::_init();
    EXPECT_TRUE(Settings::isOn(SettingsKeys::orders));
    EXPECT_FALSE(Settings::isOn(SettingsKeys::shifts));
    EXPECT_EQ(Settings::integer(SettingsKeys::zoom), 80);
    // The JSON number 80 reads as "80", with no decimal part, although JSON itself does not tell
    // integers from fractions.
    EXPECT_EQ(Settings::text(SettingsKeys::zoom), "80");
    EXPECT_EQ(Settings::text(SettingsKeys::date_format, QStringLiteral("d.m.Y")), "d.m.Y");
}

TEST_F(SettingsTest, DamagedFieldIsKeptAsideAndTheRestLoads)
{
    // The clock stands still at this time, which yields the suffix 20260305-083015 in the name of
    // the copy.
    FakeClockScope clock(QDateTime(QDate(2026, 3, 5), QTime(8, 30, 15)));
    Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1"));
    Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice, QStringLiteral("T"));
    QJsonObject app = readStore(dir(), QStringLiteral("AppData.json"));
    // "%" is not in the Base64 alphabet, so this field cannot be decoded. The JSON around it
    // remains valid, and that is what allows printTemplates to load.
    app.insert(QStringLiteral("appData"), QStringLiteral("%%%damaged%%%"));
    const QByteArray damaged = QJsonDocument(app).toJson();
    writeFile(dir().file(QStringLiteral("AppData.json")), damaged);

    // Created after the file was prepared, so that it holds the warnings of the restart and not
    // those of the set-up.
    WarningLog log;
    Settings::_init();
    EXPECT_TRUE(Settings::_local_data().isEmpty());
    EXPECT_EQ(Settings::printTemplate(SettingsKeys::PrintTemplate::invoice), "T");
    const QStringList copies = damagedCopies(dir(), QStringLiteral("AppData.json"));
    ASSERT_EQ(copies, QStringList{QStringLiteral("AppData.json.damaged-20260305-083015")});
    // The copy is the complete file, byte for byte, and not just the damaged field.
    EXPECT_EQ(readFile(dir().file(copies.first())), damaged);
    EXPECT_TRUE(log.contains(QStringLiteral("AppData.json.damaged-20260305-083015")))
        << log.lines().join('\n').toStdString();

    // A later start finds a sound store and keeps nothing more aside.
    Settings::_init();
    // Holds only if the first restart left a readable store behind. With the clock standing still
    // a further copy would have to take another name, so the count would rise to 2.
    EXPECT_EQ(damagedCopies(dir(), QStringLiteral("AppData.json")).size(), 1);

    Settings::_writeLocalSettings(SettingsKeys::shifts, QStringLiteral("1"));
    Settings::_init();
    // The old "orders" value went with the damaged field, so the new setting stands alone. The
    // template saved before the damage is still there after two more restarts and a save.
    EXPECT_EQ(Settings::_local_data(), (QVariantMap{{SettingsKeys::shifts, QStringLiteral("1")}}));
    EXPECT_EQ(Settings::printTemplate(SettingsKeys::PrintTemplate::invoice), "T");
}

TEST_F(SettingsTest, UnreadableStoreFilesStartEmpty)
{
    FakeClockScope clock(QDateTime(QDate(2026, 3, 5), QTime(8, 30, 15)));
    Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1"));
    Settings::_writeLocalEncryptedSettings(SettingsKeys::user, QStringLiteral("u"));
    // Cut off inside a text, so the file as a whole is no JSON. Unlike the damaged field above,
    // this leaves nothing to load.
    writeFile(dir().file(QStringLiteral("AppData.json")), "{\"appData\": \"tru");
    // The hex escape ends before "g", which is no hex digit, so the content begins with the two
    // bytes 1 and 2.
    writeFile(dir().file(QStringLiteral("AppDataEnc.json")), "\x01\x02garbage");
    // An earlier copy of the same second is never overwritten.
    writeFile(dir().file(QStringLiteral("AppData.json.damaged-20260305-083015")), "older");

    WarningLog log;
    Settings::_init();
    EXPECT_TRUE(Settings::_local_data().isEmpty());
    EXPECT_TRUE(Settings::_local_encrypted_data().isEmpty());
    EXPECT_EQ(readFile(dir().file(QStringLiteral("AppData.json.damaged-20260305-083015"))),
              "older");
    // The plain name for this second is taken, so the new copy gets "-1" appended.
    EXPECT_EQ(readFile(dir().file(QStringLiteral("AppData.json.damaged-20260305-083015-1"))),
              "{\"appData\": \"tru");
    const QString credentialCopy =
        dir().file(QStringLiteral("AppDataEnc.json.damaged-20260305-083015"));
    EXPECT_EQ(readFile(credentialCopy), "\x01\x02garbage");
    // The copy may contain credentials, so it has to be as private as the store it came from.
    EXPECT_EQ(modeOf(credentialCopy), 0600U);
    // One warning for each of the two unreadable files.
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();

    // Start-up goes on with fresh stores.
    const QJsonObject app = readStore(dir(), QStringLiteral("AppData.json"));
    EXPECT_EQ(app.value(QStringLiteral("appVer")).toString(), QStringLiteral(ZELVIK_VERSION));
    // Saving after the damage proves that the fresh credential store can be written, not just that
    // it reads as empty.
    Settings::_writeLocalEncryptedSettings(SettingsKeys::user, QStringLiteral("v"));
    Settings::_init();
    EXPECT_EQ(Settings::secret(SettingsKeys::user), "v");
}

TEST_F(SettingsTest, SaveReplacesTheFileAsAWhole)
{
    Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1"));
    const QString path = dir().file(QStringLiteral("AppData.json"));
    // This handle stays open across the next save and keeps referring to the file it opened, even
    // when the name later leads to another one. The content for comparison is read through a
    // second handle, which leaves this one at its start.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = readFile(path);

    Settings::_writeLocalSettings(SettingsKeys::shifts, QStringLiteral("1"));
    // A reader of the old file still sees all of the old content: the new one took its place
    // instead of being written into it.
    EXPECT_EQ(old.readAll(), before);
    // The name now leads to the new content while the open handle still gives the old. Had the
    // file been rewritten in place, both would show the same file.
    EXPECT_NE(readFile(path), before);
    // The two files are the stores themselves. Hidden entries are listed too, so a temporary file
    // left behind by the save would raise the count.
    EXPECT_EQ(QDir(dir().path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << QDir(dir().path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

TEST_F(SettingsTest, FailedSaveIsLoggedAndTheValueStaysInMemory)
{
    const QString path = dir().file(QStringLiteral("AppData.json"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path)); // the store's name is taken: no save can succeed

    WarningLog log;
    Settings::_writeLocalSettings(SettingsKeys::orders, QStringLiteral("1"));
    // The value is taken into memory whether or not the save works, so the running program goes on
    // with it.
    EXPECT_TRUE(Settings::isOn(SettingsKeys::orders));
    EXPECT_TRUE(log.contains(QStringLiteral("not saved"))) << log.lines().join('\n').toStdString();
}

TEST_F(SettingsTest, CredentialFileIsMadePrivateAgain)
{
    const QString path = dir().file(QStringLiteral("AppDataEnc.json"));
    // Sets mode 0644: the group and others can read the file until the next save.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    // An ordinary save has to bring the mode back to 0600; no restart is needed for it.
    Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, QStringLiteral("secret"));
    EXPECT_EQ(modeOf(path), 0600U);
    Settings::_init();
    EXPECT_EQ(Settings::secret(SettingsKeys::pass), "secret");
}
