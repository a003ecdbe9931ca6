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
    // application data location. The first use of a folder in a run prepares it: created when
    // missing, owner-only (0700) with owner-only files (0600), narrowed when an earlier run left
    // it wider, and the process's file-creation mask set to 077 so that every file made there
    // later is private as well, whatever mask the register was started with.
    static QString dataDir();
    static void setDataDir(const QString& dir);
    // Picks up --data-dir DIR (or --data-dir=DIR) from the command line.
    static void initFromArguments(const QStringList& args);
    static QString filePath(const QString& name);
};
