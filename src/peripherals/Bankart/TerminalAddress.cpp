#include "peripherals/Bankart/TerminalAddress.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include <QLoggingCategory>

void TerminalAddress::applyArguments(const QStringList& args)
{
    const QString name = QLatin1String(kArgument);
    QString value;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == name && i + 1 < args.size()) {
            value = args.at(i + 1);
        } else if (args.at(i).startsWith(name + QLatin1Char('='))) {
            value = args.at(i).mid(name.size() + 1);
        }
    }
    if (value.isEmpty()) {
        return;
    }
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        qWarning() << "ignored" << name << value << ": HOST:PORT expected";
        return;
    }
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, QStringLiteral("LAN"));
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_address, value.left(colon));
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_port, QString::number(port));
}
