/*
 * Checks that quoted includes never point from a lower layer to a higher one. violations() gathers
 * the .h and .cpp files under a root, finds each file's layer from its first folder and reads it
 * line by line, comparing that layer with the one each include leads to. The layer on which
 * documents sits gets a second, finer comparison by unit and rank. Findings are returned as text
 * in sorted file order, so an empty list means nothing was found to report.
 */
#include "build/IncludeLayers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

const QHash<QString, int>& layers()
{
    // Folders with equal numbers may include each other, except on layer 3, where subsystemRank()
    // decides further. A top folder without a row here gets each of its files reported, and each
    // quoted include of it from a layered folder.
    static const QHash<QString, int> table{
        {QStringLiteral("platform"), 0},    {QStringLiteral("core"), 1},
        {QStringLiteral("ui"), 2},          {QStringLiteral("documents"), 3},
        {QStringLiteral("peripherals"), 3}, {QStringLiteral("backoffice"), 3},
        {QStringLiteral("shell"), 4},       {QStringLiteral("sales"), 4},
        {QStringLiteral("checkout"), 4},    {QStringLiteral("options"), 4},
        {QStringLiteral("app"), 5},
    };
    return table;
}

// A path without a slash comes back whole, so a file lying directly in the root is looked up under
// its own file name.
QString topFolder(const QString& relativePath)
{
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

// The subsystems' layer is a line of its own: the back-office client and the peripherals, then
// the documents (which print and confirm through them), then the synchronisers (which move
// documents). A path relative to src/ names its place on that line.
QString subsystemUnit(const QString& path)
{
    if (path.startsWith(QLatin1String("backoffice/Sync/")))
        return QStringLiteral("backoffice/Sync");
    return topFolder(path);
}

int subsystemRank(const QString& unit)
{
    if (unit == QLatin1String("backoffice/Sync"))
        return 2;
    if (unit == QLatin1String("documents"))
        return 1;
    // The client and the peripherals share the lowest rank, so they may include each other.
    return 0;
}

} // namespace

int IncludeLayers::layerOf(const QString& folder)
{
    return layers().value(folder, -1);
}

QStringList IncludeLayers::violations(const QString& srcRoot)
{
    // Spaces around the # are accepted. Includes in angle brackets do not match and are passed
    // over.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    const QDir root(srcRoot);
    QStringList found;
    QStringList files;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << root.relativeFilePath(it.next());
    }
    // The iterator promises no order; sorting keeps the report the same from run to run.
    files.sort();
    for (const QString& file : files) {
        const QString from = topFolder(file);
        const int fromLayer = layerOf(from);
        // With no layer to compare against, the file is reported once and its includes are not
        // read.
        if (fromLayer < 0) {
            found << QStringLiteral("%1: folder %2 has no layer").arg(file, from);
            continue;
        }
        QFile source(root.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << QStringLiteral("%1: unreadable").arg(file);
            continue;
        }
        int lineNo = 0;
        while (!source.atEnd()) {
            const QString line = QString::fromUtf8(source.readLine());
            ++lineNo;
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch()) {
                continue;
            }
            // Includes name their folder from src/; a bare name is a neighbour in the same one.
            const QString target = m.captured(1);
            // A bare name takes the whole folder of the including file, not just the top one:
            // SyncStep.h in backoffice/Sync/SyncInvoices.cpp becomes backoffice/Sync/SyncStep.h
            // and so keeps its unit.
            const QString targetPath =
                target.contains(QLatin1Char('/'))
                    ? target
                    : file.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + target;
            const QString to = topFolder(targetPath);
            const int toLayer = layerOf(to);
            const QString where =
                QStringLiteral("%1:%2: includes \"%3\"").arg(file).arg(lineNo).arg(target);
            if (toLayer < 0) {
                found << where + QStringLiteral(", a folder that has no layer");
            } else if (toLayer > fromLayer) {
                found << where + QStringLiteral(", from %1 (layer %2) up to %3 (layer %4)")
                                     .arg(from)
                                     .arg(fromLayer)
                                     .arg(to)
                                     .arg(toLayer);
            } else if (toLayer == fromLayer && fromLayer == layerOf(QStringLiteral("documents"))) {
                // Here a file in peripherals (rank 0) including documents/FursCode.h (rank 1) is
                // reported, while documents including backoffice/ZelvikAPI.h goes from 1 down to 0
                // and passes.
                const QString fromUnit = subsystemUnit(file);
                const QString toUnit = subsystemUnit(targetPath);
                if (subsystemRank(toUnit) > subsystemRank(fromUnit)) {
                    found << where + QStringLiteral(", from %1 up to %2 within the subsystems")
                                         .arg(fromUnit, toUnit);
                }
            }
        }
    }
    return found;
}
