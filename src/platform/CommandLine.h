#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The register's own command-line options, "--name VALUE" or "--name=VALUE", read where the
// settings are set up from them.
class CommandLine
{
public:
    // The value of the last `name` option (empty where it was given empty); nothing without one.
    static std::optional<QString> value(const QStringList& args, const QString& name);
    // A "HOST:PORT" value taken apart; nothing where PORT is not a number from 1 to 65535.
    static std::optional<std::pair<QString, quint16>> hostAndPort(const QString& value);
};
