/*
 * Takes connections on the loopback port, gathers the bytes of each in a Job and, when the job
 * ends, saves them raw and decoded and prints a summary line. onNewConnection creates the Job,
 * onReadyRead fills it and finishJob completes it, with the socket's signal handlers sharing the
 * Job. Meanwhile a timer rereads the mode file, and applyMode opens, closes or blocks the
 * listening socket to match. A Job keeps the mode it started with, so a later change leaves
 * running jobs alone. listen() must succeed first, because reopening relies on the port it stores.
 */
#include "PrinterSink.h"

#include "EscPosDecoder.h"
#include "platform/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cstdio>

namespace {

constexpr int kModePollMs = 100;

void printLine(const QString& line)
{
    // Flushed per line, since stdout to a pipe is block-buffered and a waiting reader would see
    // nothing.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// Held by shared_ptr in the socket's signal handlers; socket becomes null once finishJob has
// closed it.
struct PrinterSink::Job
{
    int number = 0;
    QTcpSocket* socket = nullptr;
    QByteArray bytes;
    Mode mode;
    bool finished = false;
};

// Ignores case and outer blanks. "close-early:128" gives closeAfter 128, plain "close-early" gives
// 0, and unknown text gives nullopt.
std::optional<PrinterSink::Mode> PrinterSink::Mode::parse(const QString& text)
{
    const QString t = text.trimmed().toLower();
    Mode mode;
    if (t == QLatin1String("normal")) {
        return mode;
    }
    if (t == QLatin1String("stall")) {
        mode.kind = Kind::Stall;
        return mode;
    }
    if (t == QLatin1String("refuse")) {
        mode.kind = Kind::Refuse;
        return mode;
    }
    if (t == QLatin1String("no-accept")) {
        mode.kind = Kind::NoAccept;
        return mode;
    }
    static const QRegularExpression closeEarly(QStringLiteral("^close-early(?::(\\d+))?$"));
    const auto m = closeEarly.match(t);
    if (m.hasMatch()) {
        mode.kind = Kind::CloseEarly;
        mode.closeAfter = m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong();
        return mode;
    }
    return std::nullopt;
}

QString PrinterSink::Mode::text() const
{
    switch (kind) {
    case Kind::Normal:
        return QStringLiteral("normal");
    case Kind::CloseEarly:
        return QStringLiteral("close-early:%1").arg(closeAfter);
    case Kind::Stall:
        return QStringLiteral("stall");
    case Kind::Refuse:
        return QStringLiteral("refuse");
    case Kind::NoAccept:
        return QStringLiteral("no-accept");
    }
    return QString();
}

PrinterSink::PrinterSink(QDir outDir, CodePage charset, Mode mode)
    : m_outDir(std::move(outDir)), m_charset(charset), m_baseMode(mode), m_mode(mode)
{
    // Scans the output directory, so that directory must exist before the sink is built.
    m_nextJob = firstFreeJobNumber();
    connect(&m_server, &QTcpServer::newConnection, this, &PrinterSink::onNewConnection);
}

PrinterSink::~PrinterSink()
{
    // The timer's callback captures this and must not fire once the sink is gone.
    Clock::clearTimer(m_pollTimer);
}

QString PrinterSink::modeFilePath() const
{
    return m_outDir.filePath(QStringLiteral("mode"));
}

// One past the highest number found: job-0001 and job-0007 give 8, so gaps stay unfilled, and an
// empty directory gives 1.
int PrinterSink::firstFreeJobNumber() const
{
    // A restart on the same directory goes on numbering instead of overwriting old jobs.
    int highest = 0;
    static const QRegularExpression name(QStringLiteral("^job-(\\d+)\\.bin$"));
    for (const QString& file : m_outDir.entryList({QStringLiteral("job-*.bin")}, QDir::Files)) {
        const auto m = name.match(file);
        // The glob also lets through names such as job-x.bin, which carry no number.
        if (m.hasMatch()) {
            highest = std::max(highest, m.captured(1).toInt());
        }
    }
    return highest + 1;
}

bool PrinterSink::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        return false;
    }
    // With port 0 the system picks the port; the real number is kept so that reopening returns to
    // the same one.
    m_port = m_server.serverPort();
    // m_mode already holds the start mode, so applyMode would see no change; its effect on the
    // socket has to be made here.
    if (m_mode.kind == Mode::Kind::Refuse) {
        m_server.close();
    } else if (m_mode.kind == Mode::Kind::NoAccept) {
        holdQueue();
    }
    pollModeFile();
    m_pollTimer = Clock::setInterval(
        kModePollMs, [this] { pollModeFile(); }, this);
    return true;
}

// A missing or empty file means the start mode, so deleting the file undoes an override. Unknown
// text leaves the current mode in force.
void PrinterSink::pollModeFile()
{
    Mode wanted = m_baseMode;
    QFile file(modeFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (!text.isEmpty()) {
            const auto parsed = Mode::parse(text);
            if (!parsed) {
                // Reported once per bad text; otherwise the poll would repeat the line every 100
                // ms.
                if (text != m_badModeText) {
                    m_badModeText = text;
                    printLine(QStringLiteral("mode file: unknown mode \"%1\", kept %2")
                                  .arg(text, m_mode.text()));
                }
                return;
            }
            wanted = *parsed;
        }
    }
    m_badModeText.clear();
    applyMode(wanted);
}

// Mode equality includes closeAfter, so going from close-early:5 to close-early:9 counts as a
// change, though the socket stays as it is.
void PrinterSink::applyMode(const Mode& mode)
{
    if (mode == m_mode) {
        return;
    }
    const Mode::Kind old = m_mode.kind;
    m_mode = mode;
    // releaseQueue leaves the server closed, so going from no-accept to normal falls through to
    // the listenAgain branch below, which reopens it with the larger backlog.
    if (old == Mode::Kind::NoAccept) {
        releaseQueue();
    }
    if (mode.kind == Mode::Kind::Refuse) {
        // Nothing listens on the port, so a connection attempt is refused outright.
        m_server.close();
    } else if (mode.kind == Mode::Kind::NoAccept) {
        holdQueue();
    } else if (!m_server.isListening()) {
        listenAgain();
    }
    printLine(QStringLiteral("mode ") + mode.text());
}

bool PrinterSink::listenAgain()
{
    if (m_server.listen(QHostAddress::LocalHost, m_port)) {
        return true;
    }
    printLine(QStringLiteral("cannot listen again on port %1: %2")
                  .arg(m_port)
                  .arg(m_server.errorString()));
    return false;
}

void PrinterSink::holdQueue()
{
    // A listening socket whose queue of one is held full by a connection nobody accepts:
    // the system then drops new connection attempts, so they are neither made nor refused.
    m_server.close();
    // The backlog is applied by listen(), which is why the server is closed before and reopened
    // after this.
    m_server.setListenBacklogSize(0);
    if (!listenAgain()) {
        return;
    }
    // Without the pause the server would accept the filler itself and free the queue again.
    m_server.pauseAccepting();
    m_filler = new QTcpSocket(this);
    m_filler->connectToHost(QHostAddress::LocalHost, m_port);
    // Blocks for up to two seconds so that the filler has its place before other clients can take
    // it.
    m_filler->waitForConnected(2000);
}

void PrinterSink::releaseQueue()
{
    // The filler is null when holdQueue could not listen again.
    if (m_filler) {
        m_filler->abort();
        m_filler->deleteLater();
        m_filler = nullptr;
    }
    m_server.close();
    m_server.setListenBacklogSize(50);
    m_server.resumeAccepting();
}

void PrinterSink::onNewConnection()
{
    // Connections that were already queued when the mode changed still follow the new mode.
    pollModeFile();
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        if (m_mode.kind == Mode::Kind::Refuse) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The handlers below hold the Job alive; a stalled job connects none of them and its Job
        // is dropped at the end of this pass.
        auto job = std::make_shared<Job>();
        job->number = m_nextJob++;
        job->socket = socket;
        job->mode = m_mode;
        if (job->mode.kind == Mode::Kind::Stall) {
            // Read nothing: the sender's bytes pile up in its own buffers.
            socket->setReadBufferSize(1);
            // Recorded at once with zero bytes. finishJob leaves the socket open for this status,
            // so the peer stays connected until it gives up.
            finishJob(job, QStringLiteral("stalled"));
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, job] { onReadyRead(job); });
        connect(socket, &QTcpSocket::disconnected, this, [this, job] {
            // Collects bytes still buffered at the close. If that already finishes a close-early
            // job, the finishJob call after it returns at its guard.
            onReadyRead(job);
            finishJob(job, QStringLiteral("complete"));
        });
        // With a limit of 0 there is no data to wait for, and readyRead might not come.
        if (job->mode.kind == Mode::Kind::CloseEarly && job->mode.closeAfter == 0) {
            finishJob(job, QStringLiteral("closed-early"));
        }
    }
}

void PrinterSink::onReadyRead(const std::shared_ptr<Job>& job)
{
    if (job->finished || !job->socket) {
        return;
    }
    job->bytes += job->socket->readAll();
    // With closeAfter 10, chunks of 6 and 8 bytes make 14, which are cut to 10 before closing. A
    // peer that leaves after the first 6 ends as "complete" instead.
    if (job->mode.kind == Mode::Kind::CloseEarly && job->bytes.size() >= job->mode.closeAfter) {
        job->bytes.truncate(job->mode.closeAfter);
        finishJob(job, QStringLiteral("closed-early"));
    }
}

void PrinterSink::finishJob(const std::shared_ptr<Job>& job, const QString& status)
{
    if (job->finished) {
        return;
    }
    // Set before the socket is touched, so a nested call cannot write the job twice.
    job->finished = true;
    QTcpSocket* socket = job->socket;
    if (status == QLatin1String("closed-early") || status == QLatin1String("complete")) {
        job->socket = nullptr;
        // Disconnected before close(), which can emit disconnected and would lead back into the
        // handlers.
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }

    // Four is a minimum width: 7 becomes job-0007, and 12345 becomes job-12345.
    const QString base = QStringLiteral("job-%1").arg(job->number, 4, 10, QLatin1Char('0'));
    const QString binPath = m_outDir.filePath(base + QStringLiteral(".bin"));
    QFile bin(binPath);
    if (bin.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        bin.write(job->bytes);
        bin.close();
    }

    // A fresh decoder per job starts from the configured character set, so a change made by one
    // job does not carry into the next.
    EscPosDecoder decoder(m_charset);
    const QString body = decoder.decode(job->bytes);
    const EscPosDecoder::Counts& c = decoder.counts();
    const QString counts = QStringLiteral("lines=%1 cuts=%2 drawer=%3 qr=%4 barcodes=%5 unknown=%6")
                               .arg(c.lines)
                               .arg(c.cuts)
                               .arg(c.drawerKicks)
                               .arg(c.qrCodes)
                               .arg(c.barcodes)
                               .arg(c.unknown);
    QFile txt(m_outDir.filePath(base + QStringLiteral(".txt")));
    if (txt.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QString head = QStringLiteral("job %1\nstatus %2\nbytes %3\ncharset %4\n%5\n----\n")
                           .arg(job->number, 4, 10, QLatin1Char('0'))
                           .arg(status)
                           .arg(job->bytes.size())
                           .arg(m_charset.name(), counts);
        txt.write((head + body).toUtf8());
        txt.close();
    }
    // The summary comes last: whoever reads it may stop the sink at once.
    printLine(QStringLiteral("job %1 status=%2 bytes=%3 charset=%4 %5 file=%6")
                  .arg(job->number, 4, 10, QLatin1Char('0'))
                  .arg(status)
                  .arg(job->bytes.size())
                  .arg(m_charset.name(), counts, binPath));
}
