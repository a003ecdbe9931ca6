#include "peripherals/Printing/PrinterAddress.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include <QDebug>

namespace {

QString argument(const QStringList& args, const QString& name)
{
    QString value;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == name && i + 1 < args.size())
            value = args.at(i + 1);
        else if (args.at(i).startsWith(name + QLatin1Char('=')))
            value = args.at(i).mid(name.size() + 1);
    }
    return value;
}

} // namespace

void PrinterAddress::applyArguments(const QStringList& args)
{
    const QString charset = argument(args, QLatin1String(kCharsetArgument));
    if (!charset.isEmpty())
        Settings::_writeLocalSettings(SettingsKeys::printing_encoding, charset);
    const QString value = argument(args, QLatin1String(kArgument));
    if (value.isEmpty())
        return;
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        qWarning() << "ignored" << kArgument << value << ": HOST:PORT expected";
        return;
    }
    Settings::_writeLocalSettings(SettingsKeys::printing_type, QStringLiteral("LAN"));
    Settings::_writeLocalSettings(SettingsKeys::printing_LAN_address, value.left(colon));
    Settings::_writeLocalSettings(SettingsKeys::printing_LAN_port, QString::number(port));
}
