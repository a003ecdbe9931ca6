/*
 * Lists paired devices through BlueZ on the system D-Bus and talks to one at a time over an RFCOMM
 * socket. connectDevice() replaces the current socket and wires its signals to this class's own;
 * m_linked and m_pending decide which of those a socket event becomes. dropSocket() is the one
 * place that tears the link down and resets both.
 */
#include "platform/RfcommBluetoothSerial.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

namespace {

using InterfaceProps = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProps>;

} // namespace

Q_DECLARE_METATYPE(InterfaceProps)
Q_DECLARE_METATYPE(ManagedObjects)

RfcommBluetoothSerial::RfcommBluetoothSerial() = default;

RfcommBluetoothSerial::~RfcommBluetoothSerial()
{
    dropSocket();
}

bool RfcommBluetoothSerial::isSupported() const
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

bool RfcommBluetoothSerial::isEnabled() const
{
    if (!isSupported())
        return false;
    QBluetoothLocalDevice local;
    return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

QList<BluetoothSerial::Device> RfcommBluetoothSerial::pairedDevices() const
{
    // Qt lists no paired devices itself; the system's Bluetooth service does, at once.
    QList<Device> devices;
    if (!isEnabled())
        return devices;
    // The nested maps must be known to the D-Bus type system before the reply can be unpacked:
    // object path to interface name to properties.
    qDBusRegisterMetaType<InterfaceProps>();
    qDBusRegisterMetaType<ManagedObjects>();
    QDBusInterface manager(QStringLiteral("org.bluez"), QStringLiteral("/"),
                           QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                           QDBusConnection::systemBus());
    if (!manager.isValid())
        return devices;
    const QDBusReply<ManagedObjects> reply = manager.call(QStringLiteral("GetManagedObjects"));
    if (!reply.isValid())
        return devices;
    const ManagedObjects objects = reply.value();
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        // The service also lists adapters and other objects; these lack the device interface and
        // give an empty map, which is skipped.
        const QVariantMap props = it.value().value(QStringLiteral("org.bluez.Device1"));
        if (props.isEmpty() || !props.value(QStringLiteral("Paired")).toBool())
            continue;
        devices.append({props.value(QStringLiteral("Name")).toString(),
                        props.value(QStringLiteral("Address")).toString()});
    }
    return devices;
}

void RfcommBluetoothSerial::dropSocket()
{
    if (m_socket) {
        // Detached first, so that aborting raises none of this class's signals.
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted later because a slot called from one of the socket's own signals may lead here.
        m_socket->deleteLater();
    }
    m_socket = nullptr;
    m_linked = false;
    m_pending = 0;
}

bool RfcommBluetoothSerial::connectDevice(const Device& device, const QString& uuid)
{
    const QBluetoothAddress address(device.address);
    const QBluetoothUuid service(uuid);
    if (!isEnabled() || address.isNull() || service.isNull())
        return false;
    // Comes after the checks, so a call with a bad address or service leaves an existing link
    // alone.
    dropSocket();
    auto* socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
    m_socket = socket;
    connect(socket, &QBluetoothSocket::connected, this, [this] {
        m_linked = true;
        Q_EMIT connected();
    });
    connect(socket, &QBluetoothSocket::errorOccurred, this,
            [this](QBluetoothSocket::SocketError error) {
                // The same socket error means different things by phase: before the link it is a
                // failed connection, with unsent bytes a failed write, and otherwise a broken
                // link.
                if (!m_linked) {
                    if (error == QBluetoothSocket::SocketError::HostNotFoundError ||
                        error == QBluetoothSocket::SocketError::ServiceNotFoundError)
                        Q_EMIT connectFailed();
                    else
                        Q_EMIT connectError();
                } else if (m_pending > 0) {
                    m_pending = 0;
                    Q_EMIT writeError();
                } else {
                    Q_EMIT closeError();
                }
            });
    connect(socket, &QBluetoothSocket::bytesWritten, this, [this](qint64 n) {
        // Bytes can go out in parts and writes can overlap. With 10 and 20 bytes queued, a report
        // of 10 leaves 20 pending, and success is signalled once, when the count reaches zero.
        m_pending -= n;
        if (m_pending <= 0) {
            m_pending = 0;
            Q_EMIT writeSuccess();
        }
    });
    connect(socket, &QBluetoothSocket::disconnected, this, [this] {
        // An attempt that never linked ends without a disconnected signal.
        const bool was = m_linked;
        m_linked = false;
        if (was)
            Q_EMIT disconnected();
    });
    socket->connectToService(address, service);
    // Answers false only when the socket is already back to unconnected with an error; later
    // failures arrive as signals.
    return socket->state() != QBluetoothSocket::SocketState::UnconnectedState ||
           socket->error() == QBluetoothSocket::SocketError::NoSocketError;
}

bool RfcommBluetoothSerial::write(const QString&, const QByteArray& bytes)
{
    if (!m_socket || !m_linked)
        return false;
    // Counted before the write, so that a report of written bytes finds them already included.
    m_pending += bytes.size();
    if (m_socket->write(bytes) != bytes.size()) {
        m_pending = 0;
        return false;
    }
    return true;
}

void RfcommBluetoothSerial::disconnectDevice(const Device&, const QString&)
{
    // The handlers are detached first, so a requested disconnect emits no disconnected signal.
    dropSocket();
}
