#pragma once

#include "CodePage.h"

#include <QDir>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <optional>

class QTcpSocket;

// A network receipt printer on 127.0.0.1: one connection is one job. Each job's bytes go to
// job-NNNN.bin in the output directory and their decoding to job-NNNN.txt beside it; one
// summary line per job goes to standard output. The behaviour (mode) comes from the start
// argument and, while it exists, from the file "mode" in the output directory.
class PrinterSink : public QObject
{
public:
    struct Mode
    {
        enum class Kind { Normal, CloseEarly, Stall, Refuse, NoAccept };
        Kind kind = Kind::Normal;
        qint64 closeAfter = 0; // close-early: bytes taken before the connection is closed

        static std::optional<Mode> parse(const QString& text);
        QString text() const;
        bool operator==(const Mode& other) const = default;
    };

    PrinterSink(QDir outDir, CodePage charset, Mode mode);
    ~PrinterSink() override;

    bool listen(quint16 port);
    quint16 port() const { return m_port; }
    QString modeFilePath() const;

private:
    struct Job;

    void onNewConnection();
    void onReadyRead(const std::shared_ptr<Job>& job);
    void finishJob(const std::shared_ptr<Job>& job, const QString& status);
    void pollModeFile();
    void applyMode(const Mode& mode);
    int firstFreeJobNumber() const;
    bool listenAgain();
    void holdQueue();
    void releaseQueue();

    QDir m_outDir;
    CodePage m_charset;
    Mode m_baseMode;
    Mode m_mode;
    QString m_badModeText;
    QTcpServer m_server;
    quint16 m_port = 0;
    int m_nextJob = 1;
    quint64 m_pollTimer = 0;
    QTcpSocket* m_filler = nullptr;
};
