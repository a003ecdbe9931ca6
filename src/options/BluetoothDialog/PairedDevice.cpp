/*
 * Converts between a record and the struct, and picks the title to show for a device. A key
 * missing from the record reads as an empty text.
 */
#include "options/BluetoothDialog/PairedDevice.h"

#include "core/LangPack.h"

PairedDevice PairedDevice::fromRecord(const QVariantMap& record)
{
    return {record.value(QStringLiteral("mac")).toString(),
            record.value(QStringLiteral("device")).toString()};
}

QVariantMap PairedDevice::toRecord() const
{
    return {{QStringLiteral("mac"), mac}, {QStringLiteral("device"), device}};
}

QString PairedDevice::title() const
{
    if (!device.isEmpty()) {
        return device;
    }
    const QString unknown = LangPack::tr(QStringLiteral("print_setup_options_bt_device_unknown"));
    // Without an address the brackets are left out too.
    return mac.isEmpty() ? unknown : unknown + QStringLiteral(" (") + mac + QLatin1Char(')');
}
