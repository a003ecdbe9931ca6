/*
 * Reads options out of the argument list by scanning it to the end, so a later occurrence replaces
 * an earlier one, and splits a host from its port.
 */
#include "platform/CommandLine.h"

std::optional<QString> CommandLine::value(const QStringList& args, const QString& name)
{
    std::optional<QString> value;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == name && i + 1 < args.size()) {
            value = args.at(i + 1);
        } else if (args.at(i).startsWith(name + QLatin1Char('='))) {
            value = args.at(i).mid(name.size() + 1);
        }
    }
    return value;
}

std::optional<std::pair<QString, quint16>> CommandLine::hostAndPort(const QString& value)
{
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // The last colon splits, so "[::1]:9100" gives "[::1]" and 9100; a colon at position 0 means
    // an empty host and is refused.
    const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        return std::nullopt;
    }
    return std::make_pair(value.left(colon), static_cast<quint16>(port));
}
