/*
 * Holds the package list of the real setup script against the CMake cache of the build folder, so
 * the outcome depends on what is installed on the machine. One case takes both files as they are
 * and expects no gap. The others change one side in a temporary copy and expect exactly the gaps
 * that this change causes, so they can pass only while the unchanged pair has none.
 */
#include "build/PackageList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kCache = QStringLiteral(ZELVIK_BINARY_DIR "/CMakeCache.txt");
const QString kSetup = QStringLiteral(ZELVIK_SOURCE_DIR "/scripts/setup.sh");

QStringList describe(const QList<PackageList::Gap>& gaps)
{
    QStringList lines;
    for (const PackageList::Gap& g : gaps) {
        lines << g.describe();
    }
    return lines;
}

// A copy of a file with every line passed through edit.
QString editedCopy(const QTemporaryDir& dir, const QString& source, const QString& name,
                   const std::function<QString(QString)>& edit)
{
    // The function returns a value, so the ASSERT macros cannot be used here; a failed open is
    // recorded and the copy goes on without content.
    QFile in(source);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = edit(line);
    }
    const QString path = dir.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    return path;
}

} // namespace

TEST(PackageList, TheSetupListHasEveryPackageTheBuildDrewOn)
{
    const QList<PackageList::CacheFolder> folders = PackageList::cacheFolders(kCache);
    QStringList entries;
    for (const PackageList::CacheFolder& f : folders) {
        entries << f.entry;
    }
    // A cache from which no folders were read could give an empty gap list as well, so known
    // entries have to be found first.
    for (const char* expected :
         {"Qt6Core_DIR", "Qt6HttpServer_DIR", "Qt6WebSockets_DIR", "Qt6Keychain_DIR", "GTest_DIR",
          "benchmark_DIR", "SQLite3_INCLUDE_DIR", "QRENCODE_INCLUDEDIR"}) {
        EXPECT_TRUE(entries.contains(QLatin1String(expected))) << expected;
    }
    EXPECT_TRUE(PackageList::setupPackages(kSetup).contains(QStringLiteral("qt6-base-dev")));

    const QStringList gaps = describe(PackageList::gaps(kCache, kSetup));
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QLatin1Char('\n')).toStdString();
}

TEST(PackageList, APackageLeftOutOfTheListIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The leading space is part of the match, so the name goes together with its separator and the
    // words around it stay as they were.
    const QString setup = editedCopy(dir, kSetup, QStringLiteral("setup.sh"), [](QString line) {
        return line.replace(QStringLiteral(" qt6-websockets-dev"), QString());
    });
    // The replacement does nothing if the script writes the name another way, for instance at the
    // start of a line; this stops the case before it judges an unchanged list.
    ASSERT_FALSE(PackageList::setupPackages(setup).contains(QStringLiteral("qt6-websockets-dev")));

    const QList<PackageList::Gap> gaps = PackageList::gaps(kCache, setup);
    ASSERT_EQ(gaps.size(), 1) << describe(gaps).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gaps[0].package, QStringLiteral("qt6-websockets-dev"));
    EXPECT_EQ(gaps[0].source.entry, QStringLiteral("Qt6WebSockets_DIR"));
    EXPECT_TRUE(gaps[0].describe().startsWith(
        QStringLiteral("qt6-websockets-dev (owns Qt6WebSockets_DIR = /")))
        << gaps[0].describe().toStdString();
}

TEST(PackageList, AFolderFromOutsideThePackagesIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cache =
        editedCopy(dir, kCache, QStringLiteral("CMakeCache.txt"), [&](QString line) {
            // The added entries travel on the GTest_DIR line as one string with line breaks and
            // become cache lines of their own when the copy is written. /usr/include in the second
            // entry is expected to give no gap, so a list is judged folder by folder.
            if (line.startsWith(QLatin1String("GTest_DIR:PATH="))) {
                line += QStringLiteral("\nLocalLib_DIR:PATH=") + dir.path() +
                        QStringLiteral("\nLocalLib_INCLUDE_DIRS:INTERNAL=/usr/include;") +
                        dir.path();
            }
            return line;
        });

    EXPECT_EQ(describe(PackageList::gaps(cache, kSetup)),
              (QStringList{
                  QStringLiteral("LocalLib_DIR = %1 belongs to no Debian package").arg(dir.path()),
                  QStringLiteral("LocalLib_INCLUDE_DIRS = %1 belongs to no Debian package")
                      .arg(dir.path())}));
}
