/*
 * Sends one block of bytes to a network printer over TCP and reports a single outcome. send
 * connects the socket's signals first and then opens the connection; once connected the bytes are
 * written, and bytesWritten counts them until none are left in the socket's buffer. Timeout,
 * socket error, short write and early disconnect all lead to endJob, which lets only the first
 * call through. The signal handlers and the timer share the LanJob, so it lives on after send
 * returns.
 */
#include "peripherals/Printing/LanDelivery.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <QTcpSocket>

#include <memory>

namespace {

struct LanJob
{
    QTcpSocket* socket = nullptr;
    QByteArray bytes;
    qint64 written = 0;
    Clock::TimerId timer = 0;
    bool connected = false;
    bool ended = false;
    Printing::Outcome done;
};

void endJob(const std::shared_ptr<LanJob>& job, bool ok)
{
    if (job->ended)
        return;
    // Set before the socket is closed: disconnectFromHost can emit disconnected, and its handler
    // must then see a finished job, not a failed one.
    job->ended = true;
    Clock::clearTimer(job->timer);
    QTcpSocket* socket = job->socket;
    job->bytes.clear();
    if (ok) {
        // The close is begun; the socket goes once the system has sent what it holds.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A printer that never completes the close would keep the socket forever; abort forces the
        // disconnect, and that deletes it.
        Clock::setTimeout(
            60000, [socket] { socket->abort(); }, socket);
        socket->disconnectFromHost();
        job->done(QStringLiteral("printComplete"), {});
        return;
    }
    // The handlers are cut off before abort, so closing the socket cannot call back into this job.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
    // A connection that was made and lost is announced differently from one that never came about,
    // though the outcome for the caller is the same.
    if (job->connected)
        Printing::dispatchEvent(QStringLiteral("telnetDisconnected"));
    else
        Printing::dispatchEvent(QStringLiteral("connectError"));
    job->done(QStringLiteral("printError"),
              {{QStringLiteral("type"), QStringLiteral("LAN")},
               {QStringLiteral("error"), 2},
               {QStringLiteral("msg"), QStringLiteral("Connection failed")}});
}

} // namespace

void LanDelivery::send(const QByteArray& bytes, const Printing::Outcome& done)
{
    auto job = std::make_shared<LanJob>();
    job->bytes = bytes;
    job->done = done;
    job->socket = new QTcpSocket();
    QTcpSocket* socket = job->socket;

    // Read for each job, so a changed address or port applies from the next job on.
    const QString host = Settings::text(SettingsKeys::printing_LAN_address).trimmed();
    const qint64 port = Settings::integer(SettingsKeys::printing_LAN_port);

    QObject::connect(socket, &QTcpSocket::connected, socket, [job] {
        if (job->ended)
            return;
        job->connected = true;
        // The timer limits connecting only; a slow printer may take longer to accept the data.
        Clock::clearTimer(job->timer);
        job->timer = 0;
        if (job->socket->state() != QAbstractSocket::ConnectedState) {
            endJob(job, false);
            return;
        }
        Printing::dispatchEvent(QStringLiteral("connectComplete"));
        // With nothing to write, bytesWritten would never fire, so an empty job completes here.
        if (job->bytes.isEmpty()) {
            endJob(job, true);
            return;
        }
        // write only queues the data, so a full count here is not yet success; a smaller count or
        // -1 fails the job.
        if (job->socket->write(job->bytes) != job->bytes.size()) {
            endJob(job, false);
            return;
        }
        job->socket->flush();
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [job](qint64 n) {
        if (job->ended)
            return;
        // Data can leave in several steps: of 5000 bytes, 3000 and then 2000 may be reported, and
        // only the second step completes the job.
        job->written += n;
        // printComplete once every byte is with the system.
        if (job->written >= job->bytes.size() && job->socket->bytesToWrite() == 0)
            endJob(job, true);
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [job](QAbstractSocket::SocketError) { endJob(job, false); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [job] {
        // A disconnect before all bytes were passed on is a failure; afterwards it is the expected
        // close and only raises the event.
        if (!job->ended) {
            endJob(job, false);
            return;
        }
        Printing::dispatchEvent(QStringLiteral("telnetDisconnected"));
    });

    if (host.isEmpty() || port <= 0 || port > 65535) {
        // An address or port that cannot be used fails at once, as a refused connection.
        Clock::post([job] { endJob(job, false); }, socket);
        return;
    }
    // A dead address would otherwise keep the job for minutes.
    job->timer = Clock::setTimeout(
        Printing::lanConnectTimeout, [job] { endJob(job, false); }, socket);
    // The range check above has limited the port to 1 to 65535, so the cast keeps its value.
    socket->connectToHost(host, static_cast<quint16>(port));
}
