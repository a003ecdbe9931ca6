/*
 * Listens on the loopback port, hands each connection to a new TerminalSession and keeps what is
 * common to them: the mode, the log, the running numbers and the set of voided transactions. The
 * mode comes from the options or the mode file, reread by a timer and on each currentMode call. A
 * change passes through applyListening, which reopens the socket when connections start or stop
 * being taken. open() has to come first, as it opens the log and fixes the port.
 */
#include "TerminalServer.h"

#include "TerminalSession.h"
#include "platform/Clock.h"

#include <QTcpSocket>

#include <cstdio>

namespace {
constexpr int kModePollMs = 100;
}

TerminalServer::TerminalServer(Options options)
    : m_options(std::move(options)), m_mode(m_options.mode)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TerminalServer::onNewConnection);
}

TerminalServer::~TerminalServer()
{
    Clock::clearTimer(m_pollTimer);
}

// On failure returns false with the reason in m_error. The log is opened first because the steps
// after it write to it.
bool TerminalServer::open(quint16 wantedPort)
{
    m_log.setFileName(m_options.logPath);
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_error = QStringLiteral("cannot open the log ") + m_options.logPath;
        return false;
    }
    if (!m_server.listen(QHostAddress::LocalHost, wantedPort)) {
        m_error = m_server.errorString();
        return false;
    }
    m_port = m_server.serverPort();
    pollModeFile();
    // A no-accept mode given at start is no change to pollModeFile, so the socket is brought into
    // line here.
    if (!applyListening()) {
        m_error = m_server.errorString();
        return false;
    }
    m_pollTimer = Clock::setInterval(
        kModePollMs, [this] { pollModeFile(); }, this);
    log(QStringLiteral("terminal listening on 127.0.0.1:%1, mode %2")
            .arg(port())
            .arg(m_mode.text()));
    return true;
}

// Rereads the file first, so a mode written just before the call counts without waiting for the
// timer.
TerminalMode TerminalServer::currentMode()
{
    pollModeFile();
    return m_mode;
}

void TerminalServer::pollModeFile()
{
    TerminalMode wanted = m_options.mode;
    QFile file(m_options.modeFile);
    if (!m_options.modeFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (!text.isEmpty()) {
            const auto parsed = TerminalMode::parse(text);
            if (!parsed) {
                // Remembering the last bad text keeps the poll from reporting it again every 100
                // ms.
                if (text != m_badModeText) {
                    m_badModeText = text;
                    report(QStringLiteral("mode file: unknown mode \"%1\", kept %2")
                               .arg(text, m_mode.text()));
                }
                return;
            }
            wanted = *parsed;
        }
    }
    m_badModeText.clear();
    if (!(wanted == m_mode)) {
        m_mode = wanted;
        log(QStringLiteral("mode ") + m_mode.text());
        // While no port has been taken there is nothing to reopen.
        if (m_port != 0) {
            applyListening();
        }
        // Only once the port listens as the mode wants: a peer that sees the line connects.
        report(QStringLiteral("mode ") + m_mode.text());
    }
}

bool TerminalServer::applyListening()
{
    const bool refuse = m_mode.kind == TerminalMode::Kind::NoAccept;
    // Just the step into or out of no-accept touches the socket; going from approve to decline
    // leaves it listening undisturbed.
    if (refuse == m_refusing) {
        return true;
    }
    m_refusing = refuse;
    if (m_filler) {
        m_filler->abort();
        m_filler->deleteLater();
        m_filler = nullptr;
    }
    // Closed and reopened because a new backlog size takes effect at listen().
    m_server.close();
    // The kernel queues one connection beyond a backlog of 0; the filler takes that place, so
    // the register's attempts are neither completed nor refused.
    m_server.setListenBacklogSize(refuse ? 0 : 50);
    if (!m_server.listen(QHostAddress::LocalHost, m_port)) {
        log(QStringLiteral("cannot listen again on %1: %2")
                .arg(m_port)
                .arg(m_server.errorString()));
        return false;
    }
    if (refuse) {
        // Otherwise the server would accept the filler and empty the queue that it is meant to
        // fill.
        m_server.pauseAccepting();
        m_filler = new QTcpSocket(this);
        m_filler->connectToHost(QHostAddress::LocalHost, m_port);
        // Held until the filler has its place, so no attempt made after this can take it.
        m_filler->waitForConnected(2000);
        log(QStringLiteral("connections are no longer taken"));
    } else {
        m_server.resumeAccepting();
        log(QStringLiteral("connections are taken again"));
    }
    return true;
}

void TerminalServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        new TerminalSession(socket, *this);
    }
}

void TerminalServer::log(const QString& text)
{
    const QString stamp = Clock::now().toString(QStringLiteral("HH:mm:ss.zzz"));
    m_log.write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
    // Flushed per entry, so the file can be followed while the simulator runs.
    m_log.flush();
}

void TerminalServer::report(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs from 0001 to 9999 and then starts over: 9999 % 9999 + 1 = 1, so 0000 is not given out.
QString TerminalServer::nextSeqNumber()
{
    m_seq = m_seq % 9999 + 1;
    return QStringLiteral("%1").arg(m_seq, 4, 10, QLatin1Char('0'));
}

// The same scheme with six digits: 999999 is followed by 000001.
QString TerminalServer::nextTransNumber()
{
    m_trans = m_trans % 999999 + 1;
    return QStringLiteral("%1").arg(m_trans, 6, 10, QLatin1Char('0'));
}

// True the first time a number is voided, false on a repeat. Numbers are compared as text, so "12"
// and "000012" are different entries.
bool TerminalServer::markVoided(const QString& transNumber)
{
    if (m_voided.contains(transNumber)) {
        return false;
    }
    m_voided.insert(transNumber);
    return true;
}
