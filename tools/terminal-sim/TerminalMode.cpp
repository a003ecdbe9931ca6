/*
 * Converts between a terminal mode and its written form, "name" or "name:count". parse and text
 * both read the one table in names(), so a new mode needs its entry there to be chosen or printed.
 */
#include "TerminalMode.h"

#include <QList>
#include <QPair>

namespace {

const QList<QPair<QString, TerminalMode::Kind>>& names()
{
    using K = TerminalMode::Kind;
    static const QList<QPair<QString, K>> list = {
        {QStringLiteral("approve"), K::Approve},
        {QStringLiteral("decline"), K::Decline},
        {QStringLiteral("error"), K::Error},
        {QStringLiteral("no-answer"), K::NoAnswer},
        {QStringLiteral("ack-only"), K::AckOnly},
        {QStringLiteral("nak"), K::Nak},
        {QStringLiteral("bad-check"), K::BadCheck},
        {QStringLiteral("drop"), K::Drop},
        {QStringLiteral("reset"), K::Reset},
        {QStringLiteral("print-error"), K::PrintError},
        {QStringLiteral("no-accept"), K::NoAccept},
        {QStringLiteral("wrong-type"), K::WrongType},
        {QStringLiteral("bad-check-endless"), K::BadCheckEndless},
        {QStringLiteral("endless-frame"), K::EndlessFrame},
        {QStringLiteral("stray"), K::Stray},
    };
    return list;
}

} // namespace

// "nak:3" gives Nak with count 3, and plain "nak" leaves count at -1. Case and outer blanks are
// ignored, and an unknown name gives nullopt.
std::optional<TerminalMode> TerminalMode::parse(const QString& text)
{
    const QString t = text.trimmed().toLower();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? t : t.left(colon);
    for (const auto& [n, kind] : names()) {
        if (n != name) {
            continue;
        }
        TerminalMode mode;
        mode.kind = kind;
        if (colon >= 0) {
            // Other modes take no number, so "approve:1" is rejected rather than having its count
            // dropped.
            if (kind != Kind::NoAnswer && kind != Kind::Nak && kind != Kind::BadCheck &&
                kind != Kind::Stray) {
                return std::nullopt;
            }
            bool ok = false;
            mode.count = t.mid(colon + 1).toInt(&ok);
            // "nak:" fails too, as empty text is no number. Negative counts are refused because -1
            // stands for no count given.
            if (!ok || mode.count < 0) {
                return std::nullopt;
            }
        }
        return mode;
    }
    return std::nullopt;
}

QString TerminalMode::text() const
{
    for (const auto& [n, k] : names()) {
        if (k == kind) {
            // A count of 0 is written out, since "nak:0" differs from "nak"; parse reads the
            // result back to an equal mode.
            return count >= 0 ? n + QLatin1Char(':') + QString::number(count) : n;
        }
    }
    return QString();
}
