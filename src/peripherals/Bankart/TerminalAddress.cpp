/*
 * Turns the terminal option on the command line into three local settings that select a LAN
 * terminal. A missing or empty value leaves the stored setup alone; one that is not host and port
 * is logged and ignored before any setting is written.
 */
#include "peripherals/Bankart/TerminalAddress.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/CommandLine.h"

#include <QLoggingCategory>

void TerminalAddress::applyArguments(const QStringList& args)
{
    const QString name = QLatin1String(kArgument);
    const QString value = CommandLine::value(args, name).value_or(QString());
    if (value.isEmpty()) {
        return;
    }
    const auto address = CommandLine::hostAndPort(value);
    if (!address) {
        qWarning() << "ignored" << name << value << ": HOST:PORT expected";
        return;
    }
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, QStringLiteral("LAN"));
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_address, address->first);
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_port,
                                  QString::number(address->second));
}
