/*
 * Declares an RFCOMM link that overrides the lookup, connect, write and disconnect calls of
 * BluetoothSerial and keeps one socket with its link state between them.
 */
#pragma once

#include "platform/BluetoothSerial.h"

#include <QPointer>

class QBluetoothSocket;

// The system's Bluetooth serial-port link over Qt Bluetooth RFCOMM.
class RfcommBluetoothSerial : public BluetoothSerial
{
    Q_OBJECT
public:
    RfcommBluetoothSerial();
    ~RfcommBluetoothSerial() override;

    bool isSupported() const override;
    bool isEnabled() const override;
    QList<Device> pairedDevices() const override;
    bool connectDevice(const Device& device, const QString& uuid) override;
    bool write(const QString& uuid, const QByteArray& bytes) override;
    void disconnectDevice(const Device& device, const QString& uuid) override;

private:
    void dropSocket();
    // Turns null by itself when the socket object is destroyed, so test it before use.
    QPointer<QBluetoothSocket> m_socket;
    bool m_linked = false;
    qint64 m_pending = 0;
};
