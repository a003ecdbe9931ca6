#pragma once

#include "options/Setup/PickerDialog.h"

class BluetoothDevicesList;

// The device picker of the printer setup: lists the devices paired with this device, asked of
// the print service afresh at every opening, or says there are none. A tap on a row closes it
// and sends "deviceSelected" with that PairedDevice {mac, device}.
class BluetoothDialog : public PickerDialog
{
    Q_OBJECT
public:
    static inline const QString DEVICE_SELECTED = QStringLiteral("deviceSelected");

    explicit BluetoothDialog(QGraphicsItem* parent = nullptr);

    void _show();

    BluetoothDevicesList* devicesList() const;
    TextField* noticeField() const { return m_notice; }

private:
    TextField* m_notice = nullptr;
};
