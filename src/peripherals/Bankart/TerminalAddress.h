#pragma once

#include <QStringList>

// "--pos-terminal HOST:PORT" (also "--pos-terminal=HOST:PORT") on the command line sets the
// card terminal up as a LAN terminal at that address, so that scripts/run.sh can point the
// register at the simulator. Runs after Settings::_init.
class TerminalAddress
{
public:
    static constexpr const char* kArgument = "--pos-terminal";
    static void applyArguments(const QStringList& args);
};
