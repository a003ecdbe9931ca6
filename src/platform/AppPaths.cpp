#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

QString g_dataDir;
QString g_preparedDir;

constexpr mode_t kGroupAndOthers = 077;

// Takes every right of group and others away; the owner's rights stay as they are.
void narrow(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0 || (info.st_mode & kGroupAndOthers) == 0) {
        return;
    }
    if (::chmod(name.constData(), info.st_mode & 0700) != 0) {
        qWarning("Data directory: %s could not be made private", qPrintable(path));
    }
}

// The register's files hold every sale, the credentials and the address of the back office to
// trust: they are the user's alone. From here on everything the process creates is private
// whatever mask it was started with (the database's journals take the database's mode, the
// stores' temporary files the mask), and what an earlier run left wider is narrowed.
void prepare(const QString& dir)
{
    ::umask(kGroupAndOthers);
    if (!QDir().mkpath(dir)) {
        qWarning("Data directory %s cannot be created", qPrintable(dir));
        return;
    }
    narrow(dir);
    // Links are left alone: narrowing one would change the file it points to, elsewhere.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        narrow(entry.filePath());
    }
}

} // namespace

QString AppPaths::dataDir()
{
    QString dir = g_dataDir;
    if (dir.isEmpty()) {
        dir = qEnvironmentVariable(kEnvVar);
    }
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    if (dir.isEmpty()) {
        dir = QDir::home().filePath(".zelvik-pos");
    }
    if (dir != g_preparedDir || !QFileInfo::exists(dir)) {
        prepare(dir);
        g_preparedDir = dir;
    }
    return dir;
}

void AppPaths::setDataDir(const QString& dir)
{
    g_dataDir = dir;
    g_preparedDir.clear();
}

void AppPaths::initFromArguments(const QStringList& args)
{
    const QString prefix = QString::fromLatin1(kArgument) + QLatin1Char('=');
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String(kArgument) && i + 1 < args.size()) {
            setDataDir(args[i + 1]);
        } else if (args[i].startsWith(prefix)) {
            setDataDir(args[i].mid(prefix.size()));
        }
    }
}

QString AppPaths::filePath(const QString& name)
{
    return QDir(dataDir()).filePath(name);
}
