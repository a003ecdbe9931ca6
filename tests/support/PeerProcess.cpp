/*
 * Launches a test peer, learns its address from what it prints and ends it again. start() asks for
 * port 0, collects output in m_out and fills in the port, ready line and CA file once an address
 * appears. output() adds to the same buffer, so text read during start-up is kept.
 */
#include "support/PeerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

PeerProcess::PeerProcess(QString tool, QStringList extraArgs)
    : m_tool(std::move(tool)), m_args(std::move(extraArgs))
{
}

PeerProcess::~PeerProcess()
{
    stop();
}

QString PeerProcess::toolPath(const QString& tool)
{
    // The environment variable takes precedence over the build directory. Each tool sits in a
    // directory of its own name, as in printer-sink/printer-sink.
    QString base = qEnvironmentVariable("ZELVIK_TOOLS_DIR");
    if (base.isEmpty()) {
        base = QStringLiteral(ZELVIK_BINARY_DIR "/tools");
    }
    return QDir(base).filePath(tool + QLatin1Char('/') + tool);
}

bool PeerProcess::start(int timeoutMs)
{
    const QString path = toolPath(m_tool);
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("not built: ") + path;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // With both channels merged, the ready line is found on either one, and the error text below
    // includes what the peer wrote to standard error.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(path, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + m_args);
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("could not start ") + path;
        return false;
    }
    static const QRegularExpression addr(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression ca(QStringLiteral("ca=(\\S+)"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // A quiet 100 ms is no failure while the peer runs; the loop gives up early only when the
        // process is no longer running.
        if (!m_process->waitForReadyRead(100) && m_process->state() != QProcess::Running) {
            break;
        }
        m_out += m_process->readAll();
        for (const QByteArray& raw : m_out.split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const auto m = addr.match(line);
            if (m.hasMatch()) {
                m_readyLine = line.trimmed();
                m_port = static_cast<quint16>(m.captured(1).toUInt());
                const auto c = ca.match(line);
                if (c.hasMatch()) {
                    m_caFile = c.captured(1);
                }
                return true;
            }
        }
    }
    m_error = QStringLiteral("no ready line from %1: %2").arg(m_tool, QString::fromUtf8(m_out));
    return false;
}

QString PeerProcess::output() const
{
    if (m_process) {
        // Draining the process changes m_out, which is why that member is mutable.
        m_out += m_process->readAll();
    }
    return QString::fromUtf8(m_out);
}

void PeerProcess::stop()
{
    // Does nothing without a running process, so the destructor can call it after an explicit
    // stop. A peer that ignores terminate for 3 s is killed.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}
