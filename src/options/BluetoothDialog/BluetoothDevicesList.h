#pragma once

#include "shell/ScrollList.h"

// The device picker's list: one BluetoothDevicesListItem per paired device, in the order the
// system lists them; a tap on a row sends "itemSelected" with its record.
class BluetoothDevicesList : public ScrollList
{
    Q_OBJECT
public:
    explicit BluetoothDevicesList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
};
