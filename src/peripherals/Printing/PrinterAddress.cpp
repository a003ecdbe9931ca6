/*
 * Turns command-line options into stored local printing settings. The character set is handled
 * independently of the address, while a missing or malformed address ends the work before type,
 * host or port is written, so a bad argument leaves the earlier printer in place.
 */
#include "peripherals/Printing/PrinterAddress.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Printing/PrinterSettingDefaults.h"
#include "platform/CommandLine.h"

#include <QDebug>

void PrinterAddress::applyArguments(const QStringList& args)
{
    const QString charset =
        CommandLine::value(args, QLatin1String(kCharsetArgument)).value_or(QString());
    if (!charset.isEmpty())
        Settings::_writeLocalSettings(SettingsKeys::printing_encoding, charset);
    const QString value = CommandLine::value(args, QLatin1String(kArgument)).value_or(QString());
    if (value.isEmpty())
        return;
    const auto address = CommandLine::hostAndPort(value);
    if (!address) {
        qWarning() << "ignored" << kArgument << value << ": HOST:PORT expected";
        return;
    }
    Settings::_writeLocalSettings(SettingsKeys::printing_type, QStringLiteral("LAN"));
    Settings::_writeLocalSettings(SettingsKeys::printing_LAN_address, address->first);
    Settings::_writeLocalSettings(SettingsKeys::printing_LAN_port,
                                  QString::number(address->second));
    // Printing reads a missing switch as off while the setup tab offers cutting: store the
    // tab's defaults, and keep a choice already made there.
    for (const QString& key :
         {SettingsKeys::printing_cut_paper, SettingsKeys::printing_open_drawer}) {
        // A stored "0" is not empty, so cutting that was switched off in the tab stays off. With
        // nothing stored, of() supplies "1" for cutting and "0" for the drawer.
        if (Settings::text(key).isEmpty())
            Settings::_writeLocalSettings(key, PrinterSettingDefaults::of(key));
    }
}
