#pragma once

#include "options/Setup/PickerListItem.h"

// A row of the device picker: the device's name (or "Unknown device" with its address).
class BluetoothDevicesListItem : public PickerListItem
{
    Q_OBJECT
public:
    BluetoothDevicesListItem(int index, const QVariantMap& record, qreal width);
};
