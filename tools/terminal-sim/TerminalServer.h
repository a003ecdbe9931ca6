#pragma once

#include "CodePage.h"
#include "TerminalMode.h"

#include <QFile>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

// The card terminal's side of the link: accepts the register's connections on 127.0.0.1,
// hands each to a TerminalSession, and keeps what the sessions share: the exchange log, the
// answering mode (start argument, or the mode file while it holds a mode), the terminal's
// running numbers and the sales it has voided.
class TerminalServer : public QObject
{
public:
    struct Options
    {
        QString logPath;
        QString modeFile;
        TerminalMode mode;
        CodePage charset = CodePage::byName(QStringLiteral("utf-8"));
        int delayMs = 200;         // between the terminal's messages
        int ackTimeoutMs = 3000;   // wait for the register's ACK before a resend
        bool fullCardData = false; // a whole card number and a PIN block in final messages
        enum class Segments { Normal, Joined, Split } segments = Segments::Normal;
    };

    explicit TerminalServer(Options options);
    ~TerminalServer() override;

    bool open(quint16 port);
    quint16 port() const { return m_port; }
    QString errorText() const { return m_error; }

    const Options& options() const { return m_options; }
    // The mode in force now; the mode file is read afresh.
    TerminalMode currentMode();

    void log(const QString& text);
    void report(const QString& line);

    QString nextSeqNumber();
    QString nextTransNumber();
    // False when that sale was voided before.
    bool markVoided(const QString& transNumber);

private:
    void onNewConnection();
    void pollModeFile();
    // Listens as the mode wants: normally, or (no-accept) with a full queue that nobody takes
    // from, so that further connection attempts go unanswered.
    bool applyListening();

    Options m_options;
    TerminalMode m_mode;
    QString m_badModeText;
    QTcpServer m_server;
    quint16 m_port = 0;
    bool m_refusing = false;
    QTcpSocket* m_filler = nullptr;
    QFile m_log;
    QString m_error;
    int m_seq = 0;
    int m_trans = 0;
    QSet<QString> m_voided;
    quint64 m_pollTimer = 0;
};
