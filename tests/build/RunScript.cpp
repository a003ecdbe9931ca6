/*
 * Picks build targets and started programs out of a shell script by regular expressions and word
 * splitting, without running it. Targets are read line by line, with a second look at the whole
 * script when one is an array expansion; programs are searched for in the whole text at once. The
 * targets can then be handed to ninja to learn which files they draw in. An unreadable script and
 * a failed ninja call both come back empty, so a caller has to rule that out before it trusts an
 * empty result.
 */
#include "build/RunScript.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Splits at white space before it looks at quotes, so a quoted text with a space in it becomes two
// words that each keep one quote mark.
QStringList words(const QString& text)
{
    QStringList out;
    for (QString w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // A lone quote mark both starts and ends with one; the size check leaves it as it is.
        if (w.size() >= 2 && w.startsWith(QLatin1Char('"')) && w.endsWith(QLatin1Char('"'))) {
            w = w.mid(1, w.size() - 2);
        }
        out << w;
    }
    return out;
}

QStringList arrayValue(const QString& script, const QString& name)
{
    // The bracket class also matches line breaks, so an array written over several lines is read
    // whole, up to the first closing parenthesis.
    const QRegularExpression assignment(QStringLiteral("^\\s*") + QRegularExpression::escape(name) +
                                            QStringLiteral("=\\(([^)]*)\\)"),
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = assignment.match(script);
    return m.hasMatch() ? words(m.captured(1)) : QStringList();
}

} // namespace

QString RunScript::read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                            : QString();
}

QStringList RunScript::buildTargets(const QString& script)
{
    static const QRegularExpression arrayWord(QStringLiteral("^\\$\\{(\\w+)\\[@\\]\\}$"));
    QStringList targets;
    for (QString line : script.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1Char('#'), 0, 0);
        const QStringList w = words(line);
        const qsizetype build = w.indexOf(QStringLiteral("--build"));
        // indexOf gives -1 without --build and 0 when no word stands before it; both are skipped,
        // which keeps at(build - 1) in range.
        if (build < 1 || w.at(build - 1) != QLatin1String("cmake")) {
            continue;
        }
        bool inTargets = false;
        for (qsizetype i = build + 1; i < w.size(); ++i) {
            if (w.at(i) == QLatin1String("--target") || w.at(i) == QLatin1String("-t")) {
                inTargets = true;
                continue;
            }
            if (w.at(i).startsWith(QLatin1Char('-'))) {
                // Another option ends the target list: in "--target a b -j 3" the -j clears the
                // flag, so 3 is not taken for a target.
                inTargets = false;
                continue;
            }
            if (!inTargets) {
                continue;
            }
            const QRegularExpressionMatch m = arrayWord.match(w.at(i));
            targets << (m.hasMatch() ? arrayValue(script, m.captured(1)) : QStringList{w.at(i)});
        }
    }
    return targets;
}

QStringList RunScript::startedPrograms(const QString& script)
{
    static const QRegularExpression peer(QStringLiteral("(?:^|[\\s|;&(])start_peer\\s+([\\w-]+)"),
                                         QRegularExpression::MultilineOption);
    // A quote or white space must follow the name, so "$bin/tools/$name/$name" gives nothing:
    // after tools comes a slash.
    static const QRegularExpression program(QStringLiteral("\\$bin/([\\w-]+)[\"\\s]"));
    QStringList found;
    for (const QRegularExpression* re : {&peer, &program}) {
        auto it = re->globalMatch(script);
        while (it.hasNext()) {
            found << it.next().captured(1);
        }
    }
    found.removeDuplicates();
    return found;
}

QStringList RunScript::buildInputs(const QString& buildDir, const QStringList& targets)
{
    QProcess ninja;
    ninja.start(QStringLiteral("ninja"),
                QStringList{QStringLiteral("-C"), buildDir, QStringLiteral("-t"),
                            QStringLiteral("inputs")} +
                    targets);
    // waitForFinished is also false when ninja could not be started, not just after a minute.
    if (!ninja.waitForFinished(60000) || ninja.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(ninja.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
