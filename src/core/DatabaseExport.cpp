/*
 * Copies a SQLite database into a folder. run() checks the source, creates the folder, has copy()
 * fill a temporary file through the backup API, and finally renames that file to its target name.
 * Errors travel as text, where an empty string from copy() means success.
 */
#include "core/DatabaseExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace {

constexpr int kBusyMs = 5000;
// A locked database is reported without waiting, so 50 tries with 20 ms pauses give up after about
// a second; a busy one may first wait out the busy timeout on each try.
constexpr int kBusyRetries = 50;

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString systemText(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

// Closes a connection on every path out of the copy.
struct Connection
{
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
    // A failed open normally still leaves a handle that holds the message and needs closing. The
    // handle is null only when SQLite could not allocate it, hence the out-of-memory text.
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db))
                  : QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM));
    }
};

QString copy(const QString& source, const QString& target)
{
    Connection from;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        return from.error();
    }
    sqlite3_busy_timeout(from.db, kBusyMs);
    Connection to;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &to.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        return to.error();
    }
    sqlite3_busy_timeout(to.db, kBusyMs);
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup) {
        return to.error();
    }
    // All pages in one step: one read transaction on the source, so one committed state.
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < kBusyRetries; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            break;
        }
        sqlite3_sleep(20);
    }
    // Finishing releases the backup and leaves its error on the target connection, so it comes
    // before the error is read below.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(to.db);
        return code != SQLITE_OK ? to.error() : QString::fromUtf8(sqlite3_errstr(rc));
    }
    // Closed by hand so that a failure can be reported. The handle is set to null only after
    // success, otherwise the destructor would close it twice.
    if (sqlite3_close(to.db) != SQLITE_OK) {
        return to.error();
    }
    to.db = nullptr;
    return {};
}

} // namespace

DatabaseExport::Result DatabaseExport::run(const QString& source, const QString& folder,
                                           const QString& fileName)
{
    Result r;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fsPath(source), ec)) {
        // A path that exists but is a folder, for instance, gives no system error, so a "no such
        // file" text is supplied.
        r.error = systemText(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
        return r;
    }
    if (!std::filesystem::is_directory(fsPath(folder), ec)) {
        std::filesystem::create_directories(fsPath(folder), ec);
        if (ec) {
            r.error = systemText(ec);
            return r;
        }
    }
    const QString target = QDir(folder).filePath(fileName);
    // The temporary file lies in the target folder, so the rename stays within one file system. On
    // every early return below its destructor deletes it.
    QTemporaryFile part(QDir(folder).filePath(fileName + QStringLiteral(".XXXXXX.part")));
    if (!part.open()) {
        r.error = part.errorString();
        return r;
    }
    // Gives up Qt's handle but keeps the empty file, which SQLite then opens as a new database.
    part.close();
    r.error = copy(source, part.fileName());
    if (!r.error.isEmpty()) {
        return r;
    }
    std::filesystem::rename(fsPath(part.fileName()), fsPath(target), ec);
    if (ec) {
        r.error = systemText(ec);
        return r;
    }
    // The file now bears the target name, so nothing is left to remove under the temporary one.
    part.setAutoRemove(false);
    r.ok = true;
    r.path = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    return r;
}
