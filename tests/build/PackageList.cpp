/*
 * Finds Debian packages that a CMake cache draws on but a setup script does not list. gaps() reads
 * the script's package list and the cache's folders, asks dpkg who owns those folders, and keeps
 * each folder that has no owner or no listed one. A file that cannot be opened counts as empty:
 * without the cache there are no gaps, and without the script every folder found becomes one.
 */
#include "build/PackageList.h"

#include <algorithm>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Package folders (Foo_DIR) and include folders (Foo_INCLUDE_DIR, Foo_INCLUDEDIR, ...) that a
// find module or pkg-config left; CMake's own settings and the project's folders are not drawn on.
bool drawnOn(const QString& name, const QString& type)
{
    // This test comes first because CMake's own names can also end in _DIR or contain INCLUDE.
    if (name.startsWith(QLatin1String("CMAKE_"))) {
        return false;
    }
    if (name.contains(QLatin1String("INCLUDE")) &&
        (name.endsWith(QLatin1String("DIR")) || name.endsWith(QLatin1String("DIRS")))) {
        // INTERNAL is accepted for include folders only; a plain _DIR entry must be a PATH, which
        // leaves out the project's own source and binary folders, stored as STATIC.
        return type == QLatin1String("PATH") || type == QLatin1String("INTERNAL");
    }
    return name.endsWith(QLatin1String("_DIR")) && type == QLatin1String("PATH");
}

} // namespace

QString PackageList::Gap::describe() const
{
    const QString what = source.entry + QLatin1String(" = ") + source.folder;
    // An empty package marks a folder for which owners() gave no entry.
    if (package.isEmpty()) {
        return what + QLatin1String(" belongs to no Debian package");
    }
    return package + QLatin1String(" (owns ") + what + QLatin1String(") is not in the setup list");
}

QStringList PackageList::setupPackages(const QString& setupScript)
{
    QStringList packages;
    bool inList = false;
    for (QString line : readLines(setupScript)) {
        // Comments are cut before the closing bracket is looked for, so a bracket inside a comment
        // does not end the list.
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (!inList) {
            if (!line.startsWith(QLatin1String("PACKAGES=("))) {
                continue;
            }
            inList = true;
            // The rest of the opening line goes through the same steps as later lines, so
            // PACKAGES=(a b) on one line gives a and b.
            line = line.mid(QStringLiteral("PACKAGES=(").size());
        }
        const bool last = line.endsWith(QLatin1Char(')'));
        if (last) {
            line.chop(1);
        }
        // Names are added before the loop stops, because the closing line may still hold some.
        packages << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (last) {
            break;
        }
    }
    return packages;
}

QList<PackageList::CacheFolder> PackageList::cacheFolders(const QString& cacheFile)
{
    static const QRegularExpression entry(QStringLiteral(R"(^([A-Za-z0-9_.+-]+):([A-Z]+)=(.*)$)"));
    QList<CacheFolder> folders;
    for (const QString& line : readLines(cacheFile)) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch() || !drawnOn(m.captured(1), m.captured(2))) {
            continue;
        }
        // One entry may hold several folders: /opt/a;/opt/b gives two items under the same name.
        // Relative values are dropped, as owners() recognises only paths that start with a slash.
        for (const QString& folder : m.captured(3).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (folder.startsWith(QLatin1Char('/')) &&
                !folder.endsWith(QLatin1String("NOTFOUND"))) {
                folders.append({m.captured(1), folder});
            }
        }
    }
    return folders;
}

QMap<QString, QStringList> PackageList::owners(const QStringList& folders)
{
    QMap<QString, QStringList> owned;
    // dpkg -S needs at least one path to search for.
    if (folders.isEmpty()) {
        return owned;
    }
    // dpkg -S answers "pkg:arch, other: /path" per path it knows, and exits non-zero when one is
    // unknown; an unknown folder simply has no owners.
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + folders);
    // This is also false when dpkg cannot be started. The empty map then makes gaps() report each
    // folder as belonging to no package.
    if (!dpkg.waitForFinished(60000)) {
        return owned;
    }
    const QStringList lines =
        QString::fromUtf8(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Searching for the colon together with the slash skips the one before an architecture: in
        // "foo-dev:amd64, bar: /usr/include" it finds the colon after bar, and the path starts two
        // characters on.
        const qsizetype colon = line.indexOf(QLatin1String(": /"));
        if (colon < 0) {
            continue;
        }
        const QString path = line.mid(colon + 2);
        if (!folders.contains(path)) {
            continue;
        }
        for (const QString& package :
             line.left(colon).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The architecture is cut off, foo-dev:amd64 becoming foo-dev, so that the name can
            // match the setup list.
            owned[path] << package.trimmed().section(QLatin1Char(':'), 0, 0);
        }
    }
    return owned;
}

QList<PackageList::Gap> PackageList::gaps(const QString& cacheFile, const QString& setupScript)
{
    const QStringList listed = setupPackages(setupScript);
    const QList<CacheFolder> folders = cacheFolders(cacheFile);
    QStringList paths;
    for (const CacheFolder& f : folders) {
        paths << f.folder;
    }
    // Several entries can name one folder. dpkg is asked once per path, but the loop below runs
    // over the entries, so each keeps its own gap.
    paths.removeDuplicates();
    const QMap<QString, QStringList> owned = owners(paths);
    QList<Gap> found;
    for (const CacheFolder& f : folders) {
        const QStringList packages = owned.value(f.folder);
        if (packages.isEmpty()) {
            found.append({QString(), f});
            continue;
        }
        // A shared folder such as /usr/include is covered by any listed owner.
        const bool covered = std::any_of(packages.begin(), packages.end(),
                                         [&](const QString& p) { return listed.contains(p); });
        if (!covered) {
            // Each owner gets its own gap, although listing any one of them would cover the
            // folder.
            for (const QString& p : packages) {
                found.append({p, f});
            }
        }
    }
    return found;
}
