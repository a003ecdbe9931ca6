#pragma once

#include <QStringList>

// "--printer HOST:PORT" (also "--printer=HOST:PORT") on the command line sets the receipt
// printer up as a network printer at that address, and "--printer-charset NAME" its character
// set, so that scripts/run.sh can point the register at the printer sink. Paper cut and drawer
// take the setup tab's defaults unless they are stored. Runs after Settings::_init.
class PrinterAddress
{
public:
    static constexpr const char* kArgument = "--printer";
    static constexpr const char* kCharsetArgument = "--printer-charset";
    static void applyArguments(const QStringList& args);
};
