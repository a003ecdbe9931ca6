#pragma once

#include "platform/BluetoothSerial.h"

#include <QByteArray>
#include <QList>

// A Bluetooth serial-port link for tests: installed while it lives, it hands every accepted
// write to a printer sink on 127.0.0.1 as one job. Knobs choose every report the facility
// can give; counters tell what the register asked for.
class FakeBluetoothSerial : public BluetoothSerial
{
    Q_OBJECT
public:
    enum class ConnectReport { Connected, ConnectError, ConnectFailed, CloseError, Refused };
    enum class WriteReport { Success, Error, Refused };

    explicit FakeBluetoothSerial(quint16 sinkPort);
    ~FakeBluetoothSerial() override;

    bool supported = true;
    bool enabled = true;
    QList<Device> paired;
    ConnectReport connectReport = ConnectReport::Connected;
    WriteReport writeReport = WriteReport::Success;

    int connects = 0;
    int disconnectCalls = 0;
    QList<Device> connectedTo;
    QList<QByteArray> writes;

    // The printer drops the link.
    void dropLink();
    bool linked() const { return m_linked; }

    bool isSupported() const override { return supported; }
    bool isEnabled() const override { return enabled; }
    QList<Device> pairedDevices() const override { return paired; }
    bool connectDevice(const Device& device, const QString& uuid) override;
    bool write(const QString& uuid, const QByteArray& bytes) override;
    void disconnectDevice(const Device& device, const QString& uuid) override;

private:
    quint16 m_port;
    bool m_linked = false;
};
