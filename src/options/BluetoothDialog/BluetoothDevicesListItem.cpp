/*
 * Passes the record on to the base row and has PairedDevice work out the title from that same
 * record.
 */
#include "options/BluetoothDialog/BluetoothDevicesListItem.h"

#include "options/BluetoothDialog/PairedDevice.h"

BluetoothDevicesListItem::BluetoothDevicesListItem(int index, const QVariantMap& record,
                                                   qreal width)
    : PickerListItem(QStringLiteral("device_item_%1").arg(index), index, record, width,
                     PairedDevice::fromRecord(record).title())
{
}
