/*
 * Drives the about screen over temporary folders, from the text it shows to the database copy it
 * writes. The pure text helpers are checked without a fixture. The fixture then sets up settings,
 * user and system, opens the screen, and clicks its export button directly. Results are read from
 * the screen's result line, from the folder listing, and from the exported file through the
 * sqlite3 command-line tool. The system and user values must be set before the screen opens,
 * because opening decides whether the export is offered.
 */
#include "OptionsFixture.h"

#include "core/DatabaseExport.h"
#include "core/Settings.h"
#include "options/AboutOptions.h"
#include "platform/DocumentsDir.h"
#include "platform/OsInfo.h"
#include "shell/CustomButton.h"
#include "support/SceneRenderer.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

TEST(AboutOptionsTexts, SystemNamesAndMaskedCode)
{
    // The shown text does not always follow the class: Linux reads as Android, while Other and an
    // empty class give no text.
    const QList<std::pair<QString, QString>> os = {
        {OsInfo::IOS, "IOS"},         {OsInfo::MacOS, "MacOS"}, {OsInfo::Linux, "Android"},
        {OsInfo::Windows, "Windows"}, {OsInfo::Other, ""},      {"", ""}};
    for (const auto& [cls, text] : os) {
        EXPECT_EQ(AboutOptions::osText(cls), text) << cls.toStdString();
    }
    // The last four characters stay and each one before them, dashes included, becomes a star.
    // ABCD-1234-XY99 has 14 characters, so ten stars precede XY99; a code of four or fewer is
    // unchanged.
    const QList<std::pair<QString, QString>> codes = {
        {"ABCD-1234-XY99", "**********XY99"}, {"12345", "*2345"}, {"1234", "1234"}, {"", ""}};
    for (const auto& [code, masked] : codes) {
        EXPECT_EQ(AboutOptions::maskedCode(code), masked) << code.toStdString();
    }
    EXPECT_EQ(AboutOptions::exportFileName("2026-03-14"), "database-sqlite-2026-03-14.db");
}

// The screen on its own over a data directory and a documents folder of the test's.
class AboutTest : public ShellApp
{
protected:
    void SetUp() override
    {
        ShellApp::SetUp();
        LangPack::_loadLangPack("en");
        DocumentsDir::setPath(docs.path());
        Settings::_writeLocalSettings("company_title", "Demo d.o.o.");
        Settings::_writeLocalEncryptedSettings("code", "ACT-0000-7781");
        // The tests count this table's rows in an exported file to tell which state of the
        // database was copied.
        dbRows("CREATE TABLE IF NOT EXISTS export_probe (n INTEGER)");
        about = std::make_unique<AboutOptions>();
        about->setArea(QRectF(330, 50, Theme::designWidth - 330, Theme::designHeight - 50));
    }
    void TearDown() override
    {
        // The documents path and the system value are set through static calls and would outlive
        // this fixture, so they are cleared for the next test.
        about.reset();
        DocumentsDir::setPath({});
        GlobalStore::set(GlobalStore::OS, QVariant());
        ShellApp::TearDown();
    }
    // The manager value is a number rather than a flag: 1 is offered the export, 0 and 2 are not.
    static void as(const QString& os, int manager)
    {
        GlobalStore::set(GlobalStore::OS, os);
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA,
                         QVariantMap{{"id", 1}, {"manager", manager}});
    }
    // Hiding first makes each call a fresh opening, even when the screen is already up. The tests
    // rely on that to have the offer decided again and the result line emptied.
    void open()
    {
        about->_hide(true);
        about->_show();
        settle(600);
    }
    void exportNow() { about->exportButton()->dispatchEvent(DisplayObject::CLICK); }
    QString folder() const { return QDir(docs.path()).filePath("ZelvikPOS"); }
    // Hidden files are listed too, so a leftover temporary file would break the comparisons.
    // Sorting by name keeps the expected order fixed.
    QStringList exported() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A separate process reads the file, independent of the program's own connection. If the tool
    // fails to start or runs past 30 seconds, the returned sentence matches no expected value.
    static QString sqlite(const QString& file, const QString& sql)
    {
        QProcess p;
        p.start("sqlite3", {file, sql});
        if (!p.waitForFinished(30000)) {
            return "sqlite3 did not finish";
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir docs;
    std::unique_ptr<AboutOptions> about;
};

TEST_F(AboutTest, LinesAndWhoIsOfferedTheExport)
{
    as(OsInfo::Windows, 1);
    open();
    EXPECT_EQ(about->line("app_title")->text(), "Title: Zelvik POS");
    EXPECT_EQ(about->line("app_version")->text(), "Version: " + Settings::_appVer());
    EXPECT_EQ(about->line("app_os_version")->text(), "OS version: Windows");
    EXPECT_EQ(about->line("company")->text(), "Demo d.o.o.");
    // ACT-0000-7781 has 13 characters, so nine stars come before the last four.
    EXPECT_EQ(about->line("app_code")->text(), "Activation code: *********7781");
    EXPECT_FALSE(about->line("app_code")->text().contains("ACT"));
    EXPECT_TRUE(about->exportButton()->isVisible());
    EXPECT_EQ(about->exportButton()->label(), "Export local database");
    EXPECT_TRUE(about->resultField()->isVisible());
    EXPECT_TRUE(about->resultField()->text().isEmpty());
    SceneRenderer::save(about.get(), "options_about", 1.0, Theme::background);

    struct Case
    {
        QString os;
        int manager;
        bool offered;
    };
    // Both conditions are needed: manager exactly 1, and Windows or Linux. Each refused row breaks
    // just one of them.
    const QList<Case> cases = {{OsInfo::Linux, 1, true},  {OsInfo::Windows, 0, false},
                               {OsInfo::IOS, 1, false},   {OsInfo::MacOS, 1, false},
                               {OsInfo::Linux, 2, false}, {OsInfo::Other, 1, false}};
    for (const Case& c : cases) {
        as(c.os, c.manager);
        open();
        EXPECT_EQ(about->exportButton()->isVisible(), c.offered) << c.os.toStdString();
        EXPECT_EQ(about->resultField()->isVisible(), c.offered) << c.os.toStdString();
    }
}

TEST_F(AboutTest, ExportByDayReplacesAndRechecksTheManager)
{
    as(OsInfo::Linux, 1);
    dbRows("INSERT INTO export_probe (n) VALUES (1), (2), (3)");
    open();
    exportNow();
    const QString first = QDir(folder()).filePath("database-sqlite-2026-03-14.db");
    EXPECT_EQ(about->resultField()->text(), "File " + QDir::toNativeSeparators(first));
    EXPECT_EQ(exported(), QStringList({"database-sqlite-2026-03-14.db"}));
    EXPECT_EQ(sqlite(first, "SELECT COUNT(*) FROM export_probe"), "3");

    // The same day replaces the file; no temporary file stays behind.
    dbRows("INSERT INTO export_probe (n) VALUES (4)");
    exportNow();
    EXPECT_EQ(exported(), QStringList({"database-sqlite-2026-03-14.db"}));
    EXPECT_EQ(sqlite(first, "SELECT COUNT(*) FROM export_probe"), "4");

    // Reopening empties the result line; the next day adds a file.
    open();
    EXPECT_TRUE(about->resultField()->text().isEmpty());
    // The day in the file name follows this clock, so moving it past midnight gives a second name
    // beside the first.
    clock.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
    exportNow();
    EXPECT_EQ(exported(),
              QStringList({"database-sqlite-2026-03-14.db", "database-sqlite-2026-03-15.db"}));

    // The right is read again at the tap: without it nothing is written.
    clock.clock().setNow(QDateTime(QDate(2026, 3, 16), QTime(8, 0)));
    open();
    // The screen was opened while the manager was still 1, so only a check at the click can
    // refuse. With the clock on the 16th, a wrongly written export would show as a third file.
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariantMap{{"id", 2}, {"manager", 0}});
    exportNow();
    EXPECT_TRUE(about->resultField()->text().isEmpty());
    EXPECT_EQ(exported().size(), 2);
}

TEST_F(AboutTest, FailuresShowTheSystemsText)
{
    as(OsInfo::Windows, 1);
    // A documents folder that is a file: the folder cannot be made.
    QFile blocker(QDir(docs.path()).filePath("notadir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DocumentsDir::setPath(blocker.fileName());
    open();
    exportNow();
    // The expected text comes from strerror as well, so the check holds whatever language the
    // system reports errors in.
    EXPECT_EQ(about->resultField()->text(), QString::fromLocal8Bit(strerror(ENOTDIR)));

    // The source missing, and a target under a name that is a folder.
    const DatabaseExport::Result missing =
        DatabaseExport::run(QDir(docs.path()).filePath("none.db"), docs.path(), "x.db");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, QString::fromLocal8Bit(strerror(ENOENT)));
    // A folder already holds the target name, so the finished copy cannot take its place. The
    // wording is left open; it must only be non-empty and lack the prefix of a success.
    ASSERT_TRUE(QDir(docs.path()).mkpath("taken.db"));
    const DatabaseExport::Result taken =
        DatabaseExport::run(dir->file("data.db"), docs.path(), "taken.db");
    EXPECT_FALSE(taken.ok);
    EXPECT_FALSE(taken.error.isEmpty());
    EXPECT_FALSE(taken.error.startsWith("File "));
    EXPECT_EQ(QDir(docs.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Another process commits batches of 100 rows while exports run: each export is a sound
// database holding a whole number of batches.
TEST_F(AboutTest, ExportWhileAnotherConnectionWrites)
{
    as(OsInfo::Linux, 1);
    open();
    // The writer waits up to ten seconds for a lock held by an export instead of failing at once.
    QString script = "PRAGMA busy_timeout=10000;\n";
    for (int i = 0; i < 400; ++i) {
        // The recursive query counts from 1 to 100 inside one transaction, so a reader sees all of
        // a batch or none of it.
        script += "BEGIN; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE "
                  "x<100) INSERT INTO export_probe SELECT x FROM c; COMMIT;\n";
    }
    QProcess writer;
    writer.start("sqlite3", {dir->file("data.db")});
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(script.toUtf8());
    // End of input lets sqlite3 exit after the script; without it the loop below would run to its
    // limit.
    writer.closeWriteChannel();
    const QString target = QDir(folder()).filePath("database-sqlite-2026-03-14.db");
    int exports = 0;
    QStringList counts;
    // The body runs at least once even if the writer is already done, and 200 exports is the upper
    // bound.
    do {
        QCoreApplication::processEvents();
        exportNow();
        ASSERT_TRUE(about->resultField()->text().startsWith("File "))
            << about->resultField()->text().toStdString();
        EXPECT_EQ(sqlite(target, "PRAGMA integrity_check"), "ok");
        const int n = sqlite(target, "SELECT COUNT(*) FROM export_probe").toInt();
        // A count of 300 is three whole batches; 350 would mean half a transaction was copied.
        EXPECT_EQ(n % 100, 0) << n;
        counts << QString::number(n);
        ++exports;
    } while (writer.state() != QProcess::NotRunning && exports < 200);
    writer.waitForFinished(60000);
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    exportNow();
    // With the writer finished, all 400 batches of 100 rows must be in the last export.
    EXPECT_EQ(sqlite(target, "SELECT COUNT(*) FROM export_probe"), "40000");
}
