#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Checks the setup script's package list against what a configured build drew on: the CMake
// package folders and include folders in its cache, and the Debian packages that own them.
class PackageList
{
public:
    struct CacheFolder
    {
        QString entry;
        QString folder;
    };
    // A folder none of whose owners is in the list; package is empty when no package owns it.
    struct Gap
    {
        QString package;
        CacheFolder source;
        QString describe() const;
    };

    static QStringList setupPackages(const QString& setupScript);
    static QList<CacheFolder> cacheFolders(const QString& cacheFile);
    // Owning packages by folder, as dpkg -S names them (architecture dropped).
    static QMap<QString, QStringList> owners(const QStringList& folders);
    static QList<Gap> gaps(const QString& cacheFile, const QString& setupScript);
};
