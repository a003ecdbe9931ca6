#pragma once

#include <QString>
#include <QStringList>

// Where the register keeps its files. Overridable so that tests and several registers on one
// machine never share a database or a settings store.
class AppPaths
{
public:
    static constexpr const char* kEnvVar = "ZELVIK_DATA_DIR";
    static constexpr const char* kArgument = "--data-dir";

    // Order: an explicit setDataDir, the --data-dir argument, the environment, the platform's
    // application data location. The folder is created when missing.
    static QString dataDir();
    static void setDataDir(const QString& dir);
    // Picks up --data-dir DIR (or --data-dir=DIR) from the command line.
    static void initFromArguments(const QStringList& args);
    static QString filePath(const QString& name);
};
