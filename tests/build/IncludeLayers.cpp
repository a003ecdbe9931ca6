#include "build/IncludeLayers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

const QHash<QString, int>& layers()
{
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

QString topFolder(const QString& relativePath)
{
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

} // namespace

int IncludeLayers::layerOf(const QString& folder)
{
    return layers().value(folder, -1);
}

QStringList IncludeLayers::violations(const QString& srcRoot)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    const QDir root(srcRoot);
    QStringList found;
    QStringList files;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << root.relativeFilePath(it.next());
    }
    files.sort();
    for (const QString& file : files) {
        const QString from = topFolder(file);
        const int fromLayer = layerOf(from);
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
            const QString to = target.contains(QLatin1Char('/')) ? topFolder(target) : from;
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
            }
        }
    }
    return found;
}
