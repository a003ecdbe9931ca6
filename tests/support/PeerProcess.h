#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Starts one of the test peers built in tools/ (backoffice-sim, printer-sink, terminal-sim)
// on a free loopback port and waits for its ready line. The ready line names the address as
// "127.0.0.1:PORT" and may carry "ca=PATH"; the process is stopped with the object.
class PeerProcess
{
public:
    PeerProcess(QString tool, QStringList extraArgs = {});
    ~PeerProcess();

    // Starts the tool with "--port 0" and the extra arguments; false (with errorText) if it
    // did not report ready within the time.
    bool start(int timeoutMs = 15000);
    void stop();

    quint16 port() const { return m_port; }
    QString caFile() const { return m_caFile; }
    QString readyLine() const { return m_readyLine; }
    QString errorText() const { return m_error; }
    QString output() const; // everything the peer has printed so far
    QProcess* process() { return m_process.get(); }

    static QString toolPath(const QString& tool);

private:
    QString m_tool;
    QStringList m_args;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_caFile;
    QString m_readyLine;
    QString m_error;
    mutable QByteArray m_out;
};
