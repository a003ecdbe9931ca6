#pragma once

#include <QString>
#include <QStringList>

// The user's documents folder, where exports go. Overridable as the data directory is, so
// that tests and several registers on one machine never write into the user's own folder.
class DocumentsDir
{
public:
    static constexpr const char* kEnvVar = "ZELVIK_DOCUMENTS_DIR";
    static constexpr const char* kArgument = "--documents-dir";

    // Order: an explicit setPath, the --documents-dir argument, the environment, the
    // platform's documents location, the home folder.
    static QString path();
    static void setPath(const QString& dir);
    static void initFromArguments(const QStringList& args);
};
