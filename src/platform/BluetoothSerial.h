#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The Bluetooth serial-port facility a receipt printer is reached through: one link to one
// device on a service UUID. Requests are accepted or refused at once; their outcome arrives
// later as a signal. Tests install a double with setInstance().
class BluetoothSerial : public QObject
{
    Q_OBJECT
public:
    struct Device
    {
        QString name;
        QString address;
    };

    virtual bool isSupported() const = 0;
    virtual bool isEnabled() const = 0;
    virtual QList<Device> pairedDevices() const = 0;
    virtual bool connectDevice(const Device& device, const QString& uuid) = 0;
    virtual bool write(const QString& uuid, const QByteArray& bytes) = 0;
    virtual void disconnectDevice(const Device& device, const QString& uuid) = 0;

    // The installed facility, or the system's RFCOMM one.
    static BluetoothSerial& instance();
    // Not owned; nullptr goes back to the system's.
    static void setInstance(BluetoothSerial* facility);

Q_SIGNALS:
    void connected();
    void connectError();
    void connectFailed();
    void closeError();
    void disconnected();
    void writeSuccess();
    void writeError();
};
