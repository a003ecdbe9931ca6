/*
 * Runs one operation at a time on the card terminal over TCP: sale, void, link test or print.
 * begin claims the object, startRequest sends a frame, opening the link first when there is none,
 * and socket events and timers then drive ECRresponse through the steps Init (the request awaits
 * its ACK) and Listen (messages are awaited). onMessage picks the outcome; finish or
 * transactionWrite sets Ended, stores what has to be kept and leads to dispatchFinal, which frees
 * the object for the next operation and reports the result by events.
 */
#include "peripherals/Bankart/PaymentBankart.h"

#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Bankart/BankartRows.h"
#include "peripherals/Bankart/EcrProtocol.h"
#include "peripherals/Bankart/EcrRequest.h"
#include "peripherals/Bankart/TerminalResponse.h"
#include "peripherals/PaymentRowWriter.h"

#include <QLoggingCategory>
#include <QTcpSocket>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBankart, "zelvik.bankart")

namespace {

const QString kComplete = QStringLiteral("bankartComplete");
const QString kError = QStringLiteral("bankartError");
const QString kStatus = QStringLiteral("bankartStatus");
const QString kConnectError = QStringLiteral("bankartConnectError");
const QString kConnectComplete = QStringLiteral("bankartConnectComplete");
const QString kDisconnected = QStringLiteral("telnetDisconnected");
const QString kTerminalMsg = QStringLiteral("terminal_msg");
const QString kClosingLines = QStringLiteral("1<CR>1<CR><FF>");

bool terminalSet()
{
    const QString type = Settings::text(SettingsKeys::pos_terminal_type);
    return !type.isEmpty() && type != QLatin1String("noterminal");
}

} // namespace

// The handlers and timers below rely on shared_from_this, which throws unless a shared_ptr owns
// the object.
std::shared_ptr<PaymentBankart> PaymentBankart::create()
{
    return std::shared_ptr<PaymentBankart>(new PaymentBankart());
}

PaymentBankart::PaymentBankart() : m_db(SQLite::create()) {}

PaymentBankart::~PaymentBankart()
{
    Clock::clearTimer(m_timeout);
    Clock::clearTimer(m_connectTimer);
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
    }
}

// --- operations ---------------------------------------------------------------------------

bool PaymentBankart::begin(Kind kind, const char* name)
{
    // The operation in hand keeps its state, and the refused call leads to no event, only to a
    // warning.
    if (m_running) {
        qCWarning(lcBankart) << name << "ignored: the terminal operation in hand has not ended";
        return false;
    }
    if (!terminalSet()) {
        m_dispatcher.dispatchEvent(kConnectError);
        return false;
    }
    m_running = true;
    m_kind = kind;
    m_log.clear();
    // finish stores the log row of a sale or void only when this has become true, so a value left
    // from the last operation would store a log for a request that never went out.
    m_written = false;
    m_note.clear();
    return true;
}

void PaymentBankart::_transaction(double amount)
{
    if (!begin(Kind::Transaction, "sale")) {
        return;
    }
    const bool slip = Settings::isNonZero(SettingsKeys::pos_terminal_ecr_slip_print);
    startRequest(
        EcrProtocol::frame(EcrRequest::sale(amount, slip).payloadText(), QStringLiteral("utf-8")));
}

void PaymentBankart::_void(const QString& transNumber, double amount, const QString& note)
{
    if (!begin(Kind::Void, "void")) {
        return;
    }
    m_note = note;
    startRequest(EcrProtocol::frame(EcrRequest::voidOf(transNumber, amount).payloadText(),
                                    QStringLiteral("utf-8")));
}

void PaymentBankart::_test()
{
    if (!begin(Kind::Test, "link test")) {
        return;
    }
    startRequest(EcrProtocol::frame(EcrRequest::test().payloadText(), QStringLiteral("utf-8")));
}

void PaymentBankart::_print(const QString& text, const QString& charset)
{
    if (!begin(Kind::Print, "print job")) {
        return;
    }
    m_charset = charset;
    m_parts = printParts(text);
    m_partIndex = 0;
    sendPrintPart();
}

QStringList PaymentBankart::printParts(const QString& text)
{
    QStringList parts;
    QString part;
    int lines = 0;
    for (const QString& line : text.split(QStringLiteral("<CR>"))) {
        part += line + QStringLiteral("<CR>");
        if (++lines == kPrintPartLines) {
            parts << part;
            part.clear();
            lines = 0;
        }
    }
    // Added even when empty, so the list always has a last part: exactly kPrintPartLines lines
    // give one full part and an empty one that carries just the closing lines.
    parts << part;
    return parts;
}

void PaymentBankart::sendPrintPart()
{
    const bool last = m_partIndex == m_parts.size() - 1;
    const QString text = m_parts.at(m_partIndex) + (last ? kClosingLines : QString());
    // Each part is a request of its own with its own ACK; onMessage sends the next one when the
    // terminal has answered.
    startRequest(EcrProtocol::frame(EcrRequest::print(text).payloadText(), m_charset));
}

void PaymentBankart::startRequest(const QByteArray& frame)
{
    m_step = Step::Init;
    m_resends = 0;
    m_naks = 0;
    // Kept for resends and for onConnected, which writes it when the link had to be opened first.
    m_request = frame;
    responseTimeoutStart(kReplyTimeoutMs);
    telnetSendCommand(frame);
}

// --- the link -----------------------------------------------------------------------------

void PaymentBankart::telnetSendCommand(const QByteArray& bytes)
{
    // Without a link the bytes are not queued: onConnected writes m_request, so callers must pass
    // just that.
    if (m_socket && m_connected) {
        writeNow(bytes);
        return;
    }
    telnetConnect();
}

void PaymentBankart::writeNow(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
    m_written = true;
    logLine(true, bytes);
}

void PaymentBankart::telnetConnect()
{
    // The reply wait starts again in onConnected; until then only the connect timer runs.
    responseTimeoutStop();
    telnetDisconnect();
    const QString address = Settings::text(SettingsKeys::pos_terminal_LAN_address).trimmed();
    const qint64 port = Settings::integer(SettingsKeys::pos_terminal_LAN_port);
    if (address.isEmpty() || port <= 0 || port > 65535) {
        qCWarning(lcBankart) << "no usable terminal address:" << address << port;
        linkFailed(true);
        return;
    }
    auto* socket = new QTcpSocket();
    // One read takes no more than a frame may hold, however fast the terminal sends.
    socket->setReadBufferSize(EcrStream::kMaxFrameBytes);
    m_socket = socket;
    m_connected = false;
    // The handlers hold the object, which therefore lives as long as the link; telnetDisconnect
    // ends that by cutting the connections.
    auto self = shared_from_this();
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [self, socket] { self->onConnected(socket); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [self, socket] { self->onReadyRead(socket); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [self, socket](QAbstractSocket::SocketError e) {
                         self->onSocketError(socket, static_cast<int>(e));
                     });
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [self, socket] { self->onPeerClosed(socket); });
    // A terminal that neither takes nor refuses the connection must not hold the operation.
    m_connectTimer = Clock::setTimeout(kConnectTimeoutMs, [self, socket] {
        self->m_connectTimer = 0;
        if (self->m_socket == socket && !self->m_connected) {
            qCWarning(lcBankart) << "the terminal did not take the connection in time";
            self->linkFailed(true);
        }
    });
    // Comes last, so that the handlers and the timer are in place for any outcome.
    socket->connectToHost(address, static_cast<quint16>(port));
}

void PaymentBankart::telnetDisconnect()
{
    responseTimeoutStop();
    Clock::clearTimer(m_connectTimer);
    m_connectTimer = 0;
    if (m_socket) {
        // Cut before abort, whose disconnected signal would otherwise enter onPeerClosed.
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        // Gives a last ACK or NAK the chance to leave, since abort discards unsent bytes.
        m_socket->flush();
        m_socket->abort();
        // Not deleted at once, because this may run inside one of the socket's own signals.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_probe.release();
    m_connected = false;
    m_stream.clear();
}

void PaymentBankart::onConnected(QTcpSocket* socket)
{
    if (socket != m_socket) {
        return;
    }
    Clock::clearTimer(m_connectTimer);
    m_connectTimer = 0;
    m_connected = true;
    m_probe.attach(socket->socketDescriptor());
    auto self = shared_from_this();
    // 0 takes the delay set last, which is kReplyTimeoutMs from before the link was opened.
    responseTimeoutStart(0);
    m_dispatcher.dispatchEvent(kConnectComplete);
    if (m_socket == socket) {
        writeNow(m_request);
    }
}

void PaymentBankart::onSocketError(QTcpSocket* socket, int error)
{
    if (socket != m_socket) {
        return;
    }
    // A hang-up on an open link counts as an empty delivery, which may still lead to a resend; a
    // reset reported by m_probe, an error while connecting or any other error ends the operation.
    if (m_connected && error == QAbstractSocket::RemoteHostClosedError && !m_probe.peerReset()) {
        onPeerClosed(socket);
        return;
    }
    qCWarning(lcBankart) << "terminal link error:" << socket->errorString();
    linkFailed(!m_connected);
}

// The terminal hung up: for the exchange that is a delivery without bytes.
void PaymentBankart::onPeerClosed(QTcpSocket* socket)
{
    if (socket != m_socket) {
        return;
    }
    if (!m_connected) {
        linkFailed(true);
        return;
    }
    auto self = shared_from_this();
    telnetDisconnect();
    m_dispatcher.dispatchEvent(kDisconnected);
    logLine(false, QByteArray());
    // In Init this counts as a missing ACK, and the request goes out again over a new link while
    // resends are left; in Listen it ends the operation with error 2.
    ECRresponse(QByteArray(), false);
}

void PaymentBankart::onReadyRead(QTcpSocket* socket)
{
    if (socket != m_socket) {
        return;
    }
    auto self = shared_from_this();
    const QList<QByteArray> items = m_stream.feed(socket->readAll());
    for (const QByteArray& item : items) {
        // Handling an item may end the exchange; what came behind it belongs to nobody.
        if (socket != m_socket || m_step == Step::Ended) {
            return;
        }
        logLine(false, TerminalResponse::redactedFrame(item));
        ECRresponse(item, false);
    }
    // Checked after the items, since whole ones may precede the endless frame and may have ended
    // the operation or closed the link.
    if (socket == m_socket && m_stream.overflowed() &&
        (m_step == Step::Init || m_step == Step::Listen)) {
        frameTooLong();
    }
}

// No message of the terminal is that long: a frame that has not ended by then never will.
void PaymentBankart::frameTooLong()
{
    qCWarning(lcBankart) << "the terminal's frame ran past" << EcrStream::kMaxFrameBytes
                         << "bytes without its end; the link is dropped";
    // Its start only, and no further than its first field, where no card data stands.
    const QByteArray& head = m_stream.partial();
    // head refers to the stream's own buffer, which telnetDisconnect clears, so it is logged
    // first. An FS at 40 keeps 40 bytes; one at 300, or none, keeps up to 256.
    const qsizetype fs = head.indexOf(EcrProtocol::FS);
    logLine(false, head.left(fs < 0 ? 256 : std::min<qsizetype>(fs, 256)));
    telnetDisconnect();
    finish({errorEvent(2)});
}

// A link lost after it was open gives kConnectError alone; while opening, error 1 follows it.
void PaymentBankart::linkFailed(bool whileOpening)
{
    telnetDisconnect();
    QList<CustomEvent> events{CustomEvent(kConnectError)};
    if (whileOpening) {
        events << errorEvent(1);
    }
    finish(events);
}

// --- the exchange -------------------------------------------------------------------------

void PaymentBankart::responseTimeoutStart(int delayMs)
{
    responseTimeoutStop();
    if (delayMs > 0) {
        m_timeoutDelay = delayMs;
    }
    auto self = shared_from_this();
    m_timeout = Clock::setTimeout(m_timeoutDelay, [self] {
        // Zeroed first, as ECRresponse may start the next wait and store its id here.
        self->m_timeout = 0;
        self->ECRresponse(QByteArray(), true);
    });
}

void PaymentBankart::responseTimeoutStop()
{
    Clock::clearTimer(m_timeout);
    m_timeout = 0;
}

// Takes received items, expired waits and hang-ups, the last two as an empty item. In Idle and
// Ended it does nothing, so what comes late cannot change an outcome.
void PaymentBankart::ECRresponse(const QByteArray& item, bool timedOut)
{
    if (m_step != Step::Init && m_step != Step::Listen) {
        return;
    }
    if (m_step == Step::Init) {
        responseTimeoutStop();
        if (!timedOut && !item.isEmpty() && item.at(0) == EcrProtocol::ACK) {
            m_step = Step::Listen;
            // The terminal's first message is awaited no longer than a status message's follower.
            responseTimeoutStart(kMessageTimeoutMs);
            return;
        }
        // Anything but an ACK uses up one resend: a NAK, a frame, stray bytes, a timeout, a
        // hang-up. A reconnect does not reset m_resends, so the request is tried at most
        // kMaxResends + 1 times.
        if (++m_resends <= kMaxResends) {
            // Started before sending, because telnetConnect stops it again if the link has to be
            // opened.
            responseTimeoutStart(kReplyTimeoutMs);
            telnetSendCommand(m_request);
            return;
        }
        telnetDisconnect();
        finish({errorEvent(saleOrVoid() ? 1 : 2)});
        return;
    }
    if (timedOut || item.isEmpty()) {
        telnetDisconnect();
        finish({errorEvent(2)});
        return;
    }
    // While messages are awaited the wait runs on through anything that is not acted on
    // (stray bytes, refused frames, other identifiers): only a message of the operation
    // starts it afresh, so a terminal that sends noise cannot hold the operation.
    if (item.at(0) != EcrProtocol::STX) {
        return;
    }
    if (!EcrProtocol::checkLRC(item)) {
        // Not acted on: the terminal sends the message again, a few times at most.
        if (++m_naks > kMaxNaks) {
            qCWarning(lcBankart) << "a message refused" << kMaxNaks
                                 << "times came again with a wrong check byte";
            telnetDisconnect();
            finish({errorEvent(2)});
            return;
        }
        writeNow(QByteArray(1, EcrProtocol::NAK));
        return;
    }
    m_naks = 0;
    // Goes out before the message is handled, because onMessage may close the link.
    writeNow(QByteArray(1, EcrProtocol::ACK));
    onMessage(item);
}

void PaymentBankart::onMessage(const QByteArray& frame)
{
    const QVariantMap message = EcrProtocol::formatECRresponse(frame);
    const QString id = message.value(QStringLiteral("identifier")).toString();
    const QString display = message.value(QStringLiteral("display_msg")).toString();
    // A link test ends well on any message with a right check byte, whatever its identifier.
    if (m_kind == Kind::Test) {
        telnetDisconnect();
        finish({CustomEvent(kComplete)});
        return;
    }
    if (m_kind == Kind::Print) {
        if (id == QLatin1String("22")) {
            telnetDisconnect();
            finish({errorEvent(3, display)});
            return;
        }
        // Any answer except "22" completes the part. The next one goes out on the same link and
        // starts again in Init.
        if (++m_partIndex < m_parts.size()) {
            sendPrintPart();
            return;
        }
        telnetDisconnect();
        finish({CustomEvent(kComplete)});
        return;
    }
    if (id == QLatin1String("22")) {
        telnetDisconnect();
        finish({errorEvent(3, display)});
    } else if (id == QLatin1String("20")) {
        responseTimeoutStart(kMessageTimeoutMs);
        m_dispatcher.dispatchEvent(kStatus, {{kTerminalMsg, display}});
    } else if (id == QLatin1String("10")) {
        telnetDisconnect();
        // The type in the response has to match the request, so an approved sale is not booked as
        // the answer to a void; a mismatch ends as error 4.
        const QString expected =
            m_kind == Kind::Transaction ? QStringLiteral("01") : QStringLiteral("10");
        const QString flag = message.value(QStringLiteral("trans_flag")).toString();
        const bool approved = flag == QLatin1String("01") || flag == QLatin1String("02");
        if (approved && message.value(QStringLiteral("trans_type")).toString() == expected) {
            transactionWrite(message);
        } else {
            finish({errorEvent(4, display)});
        }
    }
}

void PaymentBankart::transactionWrite(QVariantMap response)
{
    // Ended makes ECRresponse drop late items, while m_running stays true, so no new operation
    // begins before the writer has called back.
    m_step = Step::Ended;
    response.insert(QStringLiteral("payment_system"), QStringLiteral("bankart_terminal"));
    auto self = shared_from_this();
    PaymentRowWriter::write(
        m_db, BankartRows::transaction(response, m_note),
        QStringLiteral("payment_transactions_bankart"), BankartRows::detail(response),
        [self, response] {
            self->logWrite({CustomEvent(
                kComplete, {{kTerminalMsg, response.value(QStringLiteral("display_msg"))},
                            {QStringLiteral("full_data"), response}})});
        });
}

void PaymentBankart::finish(QList<CustomEvent> events)
{
    m_step = Step::Ended;
    telnetDisconnect();
    // A sale or void that reached the terminal keeps its exchange: the card may be charged.
    if (saleOrVoid() && m_written) {
        logWrite(std::move(events));
        return;
    }
    // Link tests, print jobs and requests that never went out leave no log row.
    dispatchFinal(events);
}

// The callback ignores what the insert reports, so the outcome is dispatched and the object freed
// in either case.
void PaymentBankart::logWrite(QList<CustomEvent> events)
{
    auto self = shared_from_this();
    PaymentRowWriter::insert(
        m_db, QStringLiteral("payment_transactions_bankart_log"), BankartRows::log(m_log.text()),
        [self, events](bool, qint64) { self->dispatchFinal(events); }, 1);
}

void PaymentBankart::dispatchFinal(const QList<CustomEvent>& events)
{
    auto self = shared_from_this();
    // Reset before the events, so a listener may start the next operation from its handler.
    m_step = Step::Idle;
    m_running = false;
    for (const CustomEvent& e : events) {
        m_dispatcher.dispatchEvent(e);
    }
}

void PaymentBankart::logLine(bool outgoing, const QByteArray& bytes)
{
    m_log.append(outgoing, bytes);
}

CustomEvent PaymentBankart::errorEvent(int error, const QString& text) const
{
    // Codes 1 and 2 are failures of the link or the exchange and share one fixed text; 3 and 4
    // carry the terminal's own display text.
    const QString msg =
        error <= 2 ? LangPack::tr(QStringLiteral("print_dialog_pos_terminal_error")) : text;
    return CustomEvent(kError, {{QStringLiteral("error"), error}, {kTerminalMsg, msg}});
}
