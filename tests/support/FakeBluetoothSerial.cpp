/*
 * Replaces the Bluetooth link with TCP connections to a local port and plays out the chosen
 * reports. A successful connectDevice() sets m_linked, which write() requires; disconnectDevice()
 * and dropLink() clear it, but only dropLink() emits a signal. Refused is answered at once with
 * false, while the other outcomes return true and are reported by signal.
 */
#include "support/FakeBluetoothSerial.h"

#include "platform/Clock.h"

#include <QTcpSocket>

FakeBluetoothSerial::FakeBluetoothSerial(quint16 sinkPort) : m_port(sinkPort)
{
    BluetoothSerial::setInstance(this);
}

FakeBluetoothSerial::~FakeBluetoothSerial()
{
    BluetoothSerial::setInstance(nullptr);
}

bool FakeBluetoothSerial::connectDevice(const Device& device, const QString&)
{
    // Counts refused attempts too, whereas connectedTo holds accepted ones: one refusal and one
    // success give 2 and 1.
    ++connects;
    if (connectReport == ConnectReport::Refused)
        return false;
    connectedTo.append(device);
    // Copied now, so changing the knob before the posted call runs does not alter this attempt.
    const ConnectReport report = connectReport;
    Clock::post(
        [this, report] {
            switch (report) {
            case ConnectReport::Connected:
                m_linked = true;
                Q_EMIT connected();
                break;
            case ConnectReport::ConnectError:
                Q_EMIT connectError();
                break;
            case ConnectReport::ConnectFailed:
                Q_EMIT connectFailed();
                break;
            case ConnectReport::CloseError:
                Q_EMIT closeError();
                break;
            case ConnectReport::Refused:
                break;
            }
        },
        this);
    return true;
}

bool FakeBluetoothSerial::write(const QString&, const QByteArray& bytes)
{
    if (!m_linked || writeReport == WriteReport::Refused)
        return false;
    // Recorded before the outcome is known, so writes that end in writeError are in the list as
    // well.
    writes.append(bytes);
    if (writeReport == WriteReport::Error) {
        Clock::post([this] { Q_EMIT writeError(); }, this);
        return true;
    }
    // Each write reaches the sink as one job: connect, write, close.
    auto* socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, socket, [socket, bytes] {
        socket->write(bytes);
        socket->disconnectFromHost();
    });
    // Success is reported only after the socket has closed, and disconnectFromHost() first sends
    // what is still buffered.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        socket->deleteLater();
        Q_EMIT writeSuccess();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        // Without a connection, disconnected never fires, so the failure is reported here. In
        // other states the report is left to the disconnected handler, which keeps one write from
        // being reported twice.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            Q_EMIT writeError();
        }
    });
    socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
    return true;
}

void FakeBluetoothSerial::disconnectDevice(const Device&, const QString&)
{
    ++disconnectCalls;
    m_linked = false;
}

void FakeBluetoothSerial::dropLink()
{
    if (!m_linked)
        return;
    m_linked = false;
    Q_EMIT disconnected();
}
