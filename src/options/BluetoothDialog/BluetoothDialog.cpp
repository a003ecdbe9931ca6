/*
 * Opens the picker with either a fresh list of paired devices or a notice that there are none.
 * _show() asks for the devices, fills the list and listens for a tap, which hides the picker and
 * sends the chosen device on.
 */
#include "options/BluetoothDialog/BluetoothDialog.h"

#include "core/LangPack.h"
#include "options/BluetoothDialog/BluetoothDevicesList.h"
#include "options/BluetoothDialog/BluetoothDevicesListItem.h"
#include "options/BluetoothDialog/PairedDevice.h"
#include "peripherals/Printing/Printing.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

BluetoothDialog::BluetoothDialog(QGraphicsItem* parent)
    : PickerDialog(QStringLiteral("bluetooth_dialog_mc"), parent)
{
    // The notice is created once and reused, unlike the list, which is built anew at each opening
    // that finds devices.
    m_notice = new TextField(panel());
    m_notice->setName(QStringLiteral("no_devices_txt"));
    m_notice->setFontSize(Theme::fontBody);
    m_notice->setColor(Theme::textMuted);
    m_notice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_notice->setMouseEnabled(false);
    m_notice->setVisible(false);
}

BluetoothDevicesList* BluetoothDialog::devicesList() const
{
    // The cast relies on _show() passing setList() a BluetoothDevicesList.
    return static_cast<BluetoothDevicesList*>(list());
}

void BluetoothDialog::_show()
{
    prepare(QStringLiteral("bluetooth_dialog_bt_device"),
            QStringLiteral("bluetooth_dialog_button_cancel"));
    const QVariantList devices = Printing::_bluetoothGetPairedDevices();
    const QRectF area = listArea();
    if (devices.isEmpty()) {
        m_notice->setText(LangPack::tr(QStringLiteral("bluetooth_dialog_no_devices")));
        m_notice->setBox(area.width(), 40);
        m_notice->setPos(area.left(), area.top() + Theme::padding);
        m_notice->setVisible(true);
    } else {
        // An earlier opening without devices may have left the notice visible over the list's
        // area.
        m_notice->setVisible(false);
        auto* list = new BluetoothDevicesList(area, panel());
        list->_populateList(devices);
        list->addEventListener(BluetoothDevicesListItem::ITEM_SELECTED, this,
                               [this](const CustomEvent& e) {
                                   // A row tapped while the picker fades out picks nothing more.
                                   if (!_dialogOpened()) {
                                       return;
                                   }
                                   // Going through PairedDevice limits the event to mac and
                                   // device, whatever else the row's record holds.
                                   const PairedDevice device = PairedDevice::fromRecord(e.params());
                                   // Hiding comes first, so listeners run when the picker is
                                   // already closing and further taps are ignored.
                                   _hide();
                                   dispatchEvent(DEVICE_SELECTED, device.toRecord());
                               });
        setList(list);
    }
    open();
}
