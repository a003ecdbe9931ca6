#pragma once

#include <QString>
#include <QVariantMap>

// A Bluetooth device paired with this device, as the print service lists it and the device
// picker hands it to the setup screen.
struct PairedDevice
{
    QString mac;    // the device's Bluetooth address
    QString device; // its name, empty when it reports none

    static PairedDevice fromRecord(const QVariantMap& record);
    QVariantMap toRecord() const;

    // The name, or for a nameless device "Unknown device" with its address, since nameless
    // devices would otherwise all look alike.
    QString title() const;
};
