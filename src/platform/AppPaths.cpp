#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString g_dataDir;
}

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
    QDir().mkpath(dir);
    return dir;
}

void AppPaths::setDataDir(const QString& dir)
{
    g_dataDir = dir;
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
