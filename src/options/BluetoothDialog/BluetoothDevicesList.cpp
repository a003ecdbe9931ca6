/*
 * Sets up a stacked scroll list and makes each row as wide as the list, handing it the record
 * unchanged.
 */
#include "options/BluetoothDialog/BluetoothDevicesList.h"

#include "options/BluetoothDialog/BluetoothDevicesListItem.h"

BluetoothDevicesList::BluetoothDevicesList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
    setName(QStringLiteral("devices_list_mc"));
}

ScrollListItem* BluetoothDevicesList::makeItem(int index, const QVariantMap& record)
{
    return new BluetoothDevicesListItem(index, record, _bounds().width());
}
