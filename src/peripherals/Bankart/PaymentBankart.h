#pragma once

#include "core/EventSource.h"
#include "peripherals/Bankart/EcrStream.h"
#include "peripherals/Bankart/ExchangeLog.h"
#include "platform/Clock.h"
#include "platform/TcpResetProbe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpSocket;
class SQLite;

// One operation on the card terminal over a TCP link: a sale, the void of a sale, a link test
// or a print job on the terminal's printer. Outcomes are events on the object's own registry:
// "bankartStatus", "bankartComplete", "bankartError" {error, terminal_msg},
// "bankartConnectError", "bankartConnectComplete" and "telnetDisconnected". Approved sales and
// voids are stored, and every sale or void that reached the terminal leaves its exchange log,
// before the final event goes out. Hold the object in a shared_ptr (create()): work in flight
// keeps it alive. A call while an operation runs is ignored.
class PaymentBankart : public EventSource, public std::enable_shared_from_this<PaymentBankart>
{
public:
    static constexpr int kReplyTimeoutMs = 3000;
    static constexpr int kMessageTimeoutMs = 120000;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kMaxResends = 3;
    // A message whose check byte fails is refused this many times; the next copy ends the
    // operation as a link failure.
    static constexpr int kMaxNaks = 3;
    static constexpr int kPrintPartLines = 18;

    static std::shared_ptr<PaymentBankart> create();
    ~PaymentBankart();
    PaymentBankart(const PaymentBankart&) = delete;
    PaymentBankart& operator=(const PaymentBankart&) = delete;

    void _transaction(double amount);
    void _void(const QString& transNumber, double amount, const QString& note = {});
    void _test();
    void _print(const QString& text, const QString& charset);

    bool isRunning() const { return m_running; }
    // The terminal has taken the request and its messages are awaited.
    bool isListening() const { return m_step == Step::Listen; }
    // The exchange log of the operation in hand (or the last one), as it would be stored.
    QString exchangeLog() const { return m_log.text(); }
    // The print job's requests: lines gathered 18 to a part, always one part more.
    static QStringList printParts(const QString& text);

private:
    enum class Kind { Transaction, Void, Test, Print };
    enum class Step { Idle, Init, Listen, Ended };

    PaymentBankart();
    bool begin(Kind kind, const char* name);
    bool saleOrVoid() const { return m_kind == Kind::Transaction || m_kind == Kind::Void; }
    void startRequest(const QByteArray& frame);
    void sendPrintPart();

    void telnetSendCommand(const QByteArray& bytes);
    void writeNow(const QByteArray& bytes);
    void telnetConnect();
    void telnetDisconnect();
    void onConnected(QTcpSocket* socket);
    void onSocketError(QTcpSocket* socket, int error);
    void onPeerClosed(QTcpSocket* socket);
    void onReadyRead(QTcpSocket* socket);
    void linkFailed(bool whileOpening);
    void frameTooLong();

    void responseTimeoutStart(int delayMs);
    void responseTimeoutStop();
    void ECRresponse(const QByteArray& item, bool timedOut);
    void onMessage(const QByteArray& frame);
    void transactionWrite(QVariantMap response);
    void finish(QList<CustomEvent> events);
    void logWrite(QList<CustomEvent> events);
    void dispatchFinal(const QList<CustomEvent>& events);

    void logLine(bool outgoing, const QByteArray& bytes);
    CustomEvent errorEvent(int error, const QString& text = {}) const;

    std::shared_ptr<SQLite> m_db;
    bool m_running = false;
    Kind m_kind = Kind::Test;
    Step m_step = Step::Idle;
    int m_resends = 0;
    int m_naks = 0; // NAKs written since the last message whose check byte was right
    bool m_written = false;
    QByteArray m_request;
    QTcpSocket* m_socket = nullptr;
    bool m_connected = false;
    TcpResetProbe m_probe;
    EcrStream m_stream;
    Clock::TimerId m_timeout = 0;
    int m_timeoutDelay = kReplyTimeoutMs;
    Clock::TimerId m_connectTimer = 0;
    ExchangeLog m_log;
    QString m_note;
    QString m_charset;
    QStringList m_parts;
    int m_partIndex = 0;
};
