#pragma once

#include "TerminalMode.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;
class TerminalServer;

// One connection from the register. Bytes are gathered into ACK, NAK and whole frames; each
// request frame is checked, acknowledged (or not, by mode) and answered with the terminal's
// messages one by one, each waiting for the register's ACK and sent again on NAK or silence,
// at most three times (without limit in bad-check-endless).
class TerminalSession : public QObject
{
public:
    TerminalSession(QTcpSocket* socket, TerminalServer& server);
    ~TerminalSession() override;

private:
    struct Request
    {
        QByteArray payload;
        QString type;
        QString receiptFlag;
        QByteArray amount;
        QByteArray currency;
        QString voidNumber;
        QByteArray printText;
        QString problem; // empty when the request is well formed
    };
    struct Message
    {
        QByteArray payload;
        QString what;
    };

    void onReadyRead();
    void onFrame(const QByteArray& frame);
    void onReply(bool ack);
    void onAckTimeout();
    void sendCurrent();
    void advance();
    void finishConversation();
    void write(const QByteArray& bytes, const QString& what);
    // Writes a frame as the segments option wants: whole, or in two writes apart in time.
    void writeFrame(const QByteArray& bytes);
    void closeLink(bool reset);
    // Hostile modes: a frame without end, and stray items instead of messages.
    void startEndlessFrame();
    void floodMore();
    void sendStray();

    Request readRequest(const QByteArray& payload) const;
    QList<Message> answerFor(const Request& request, QString& result);
    QByteArray finalMessage(const Request& request, const QString& flag, const QString& display,
                            bool withCard, QString& transNumber, const QString& type = {});
    static QByteArray shortMessage(const char* identifier, const QString& display);
    QString describe(const Request& request) const;

    QTcpSocket* m_socket;
    TerminalServer& m_server;
    QByteArray m_in;
    TerminalMode m_mode;
    int m_affected = 0; // requests of this connection already given the nak/no-answer treatment
    bool m_busy = false;
    QByteArray m_currentRequest;
    QList<Message> m_queue;
    QString m_result;
    bool m_awaitingAck = false;
    int m_resends = 0;
    bool m_joinAck = false; // the ACK of the request goes out with the first message
    quint64 m_timer = 0;
    qint64 m_flooded = 0; // bytes of the endless frame written
    int m_strays = 0;
};
