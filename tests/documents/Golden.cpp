/*
 * Compares a printout with its stored golden text and describes the first line that differs. The
 * printout is saved to the build folder before anything is compared, so every failure message can
 * point to it.
 */
#include "Golden.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QString goldenPath(const QString& name)
{
    return QStringLiteral(ZELVIK_SOURCE_DIR "/tests/documents/golden/") + name;
}

void write(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(text.toUtf8());
    }
}

} // namespace

QString golden::compare(const QString& name, const QString& actual)
{
    const QString actualPath = QStringLiteral(ZELVIK_BINARY_DIR "/golden-actual/") + name;
    write(actualPath, actual);
    // The comparison still runs after an update, so a golden file that could not be written is
    // reported.
    if (qEnvironmentVariable("ZELVIK_UPDATE_GOLDEN") == QLatin1String("1")) {
        write(goldenPath(name), actual);
    }
    QFile f(goldenPath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        return QStringLiteral("golden file %1 is missing; the printout is in %2")
            .arg(goldenPath(name), actualPath);
    }
    const QString expected = QString::fromUtf8(f.readAll());
    if (expected == actual) {
        return {};
    }
    const QStringList e = expected.split(QLatin1Char('\n'));
    const QStringList a = actual.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QString el = i < e.size() ? e[i] : QStringLiteral("<none>");
        const QString al = i < a.size() ? a[i] : QStringLiteral("<none>");
        if (el != al) {
            // The texts go in through one arg call, so a %5 inside a printed line is not taken for
            // a placeholder.
            return QStringLiteral("%1 differs at line %2:\n  golden: %3\n  actual: %4\n(see %5)")
                .arg(name)
                .arg(i + 1)
                .arg(el, al, actualPath);
        }
    }
    return QStringLiteral("%1 differs").arg(name);
}
