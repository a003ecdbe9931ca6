/*
 * Reads the command line as pairs of an option and its value, writing each into `out` and stopping
 * at the first error with a message. On failure `out` may already hold the options read before it,
 * so use it after a true result.
 */
#include "SimOptions.h"

bool SimOptions::parse(const QStringList& args, SimOptions& out, QString& error)
{
    // Accepts whole numbers from 0 up and leaves `target` unchanged on failure.
    auto number = [&](const QString& name, const QString& text, int& target) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v < 0) {
            error = QStringLiteral("%1 needs a whole number, got \"%2\"").arg(name, text);
            return false;
        }
        target = v;
        return true;
    };
    // Starts at 1 because the first argument is the program's name.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Checked before the option's name, so an unknown last argument is also reported as
        // missing its value.
        if (i + 1 >= args.size()) {
            error = QStringLiteral("missing value after %1").arg(a);
            return false;
        }
        const QString v = args.at(++i);
        int n = 0;
        if (a == QLatin1String("--port")) {
            // Read into `n` first, so the range is checked before narrowing to 16 bits; 65536
            // would otherwise wrap to 0.
            if (!number(a, v, n) || n > 65535) {
                error = QStringLiteral("--port needs 0 to 65535");
                return false;
            }
            out.port = static_cast<quint16>(n);
        } else if (a == QLatin1String("--data")) {
            out.dataDir = v;
        } else if (a == QLatin1String("--catalogue")) {
            if (!number(a, v, out.catalogue)) {
                return false;
            }
        } else if (a == QLatin1String("--user")) {
            out.user = v;
        } else if (a == QLatin1String("--password")) {
            out.password = v;
        } else if (a == QLatin1String("--code")) {
            out.code = v;
        } else if (a == QLatin1String("--session-ttl")) {
            if (!number(a, v, out.sessionTtlSec)) {
                return false;
            }
        } else if (a == QLatin1String("--moneta-polls")) {
            if (!number(a, v, out.monetaPolls)) {
                return false;
            }
        } else if (a == QLatin1String("--moneta-outcome")) {
            out.monetaOutcome = v;
        } else if (a == QLatin1String("--moneta-validity")) {
            if (!number(a, v, out.monetaValiditySec)) {
                return false;
            }
        } else if (a == QLatin1String("--refusal-status")) {
            if (!number(a, v, out.refusalStatus) || out.refusalStatus > 1) {
                error = QStringLiteral("--refusal-status needs 0 or 1");
                return false;
            }
        } else if (a == QLatin1String("--fault")) {
            // Can be given repeatedly; the values add up in order.
            out.faults << v;
        } else if (a == QLatin1String("--set")) {
            const int eq = v.indexOf(QLatin1Char('='));
            // Splits at the first "=", so "a=b=c" sets `a` to "b=c" and "a=" sets an empty value.
            // An empty key is refused.
            if (eq <= 0) {
                error = QStringLiteral("--set needs KEY=VALUE");
                return false;
            }
            out.settings.insert(v.left(eq), v.mid(eq + 1));
        } else {
            error = QStringLiteral("unknown argument %1").arg(a);
            return false;
        }
    }
    // Tested after the loop because `--data` may stand anywhere among the arguments.
    if (out.dataDir.isEmpty()) {
        error = QStringLiteral("--data DIR is required");
        return false;
    }
    return true;
}
