/*
 * Works out the documents folder afresh on each call, taking the first source that gives a
 * non-empty path; the folder is neither created nor checked here.
 */
#include "platform/DocumentsDir.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString g_documentsDir;

} // namespace

QString DocumentsDir::path()
{
    QString dir = g_documentsDir;
    if (dir.isEmpty()) {
        dir = qEnvironmentVariable(kEnvVar);
    }
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (dir.isEmpty()) {
        dir = QDir::homePath();
    }
    return dir;
}

void DocumentsDir::setPath(const QString& dir)
{
    // An empty dir clears the override, so "--documents-dir=" falls back to the environment
    // variable and what follows it.
    g_documentsDir = dir;
}

void DocumentsDir::initFromArguments(const QStringList& args)
{
    const QString prefix = QString::fromLatin1(kArgument) + QLatin1Char('=');
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String(kArgument) && i + 1 < args.size()) {
            setPath(args[i + 1]);
        } else if (args[i].startsWith(prefix)) {
            setPath(args[i].mid(prefix.size()));
        }
    }
}
