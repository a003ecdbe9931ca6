/*
 * Plays the terminal's half of the exchange over one socket. Incoming bytes are cut into reply
 * bytes and frames; unless the mode says otherwise, a request with a right check byte gets its ACK
 * and fills a queue of prepared messages. From there advance waits the delay, sendCurrent writes
 * the first message and starts the ACK wait, and a reply or timeout either repeats that message or
 * drops it and advances. An empty queue ends the conversation and reports its result. One timer id
 * serves the delay, the ACK wait and the special modes, so these must not be pending together.
 */
#include "TerminalSession.h"

#include "EcrFrame.h"
#include "TerminalServer.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpSocket>

#include <sys/socket.h>

namespace {

// Counts resends after the first copy, so a message goes out at most four times. With the default
// wait of 3000 ms, a silent register costs 4 x 3000 = 12000 ms before the message is given up.
constexpr int kMaxResends = 3;
// Runs inside the ACK wait, which starts once the first half is written: of the default 3000 ms,
// the register has 2700 left after the second half.
constexpr int kSplitGapMs = 300;
// Used when the stray mode carries no count of its own.
constexpr int kStrayGapMs = 30000;
constexpr qsizetype kFloodChunk = 16384;
constexpr qint64 kFloodQueue = 65536; // kept in our own buffer, so the flood follows the reader

// Gives the word that opens the report line. A request with a malformed header has an empty type
// and comes out as "type " with nothing after it.
QString requestName(const QString& type)
{
    if (type == QLatin1String("01")) {
        return QStringLiteral("sale");
    }
    if (type == QLatin1String("10")) {
        return QStringLiteral("void");
    }
    if (type == QLatin1String("00")) {
        return QStringLiteral("test");
    }
    if (type == QLatin1String("97")) {
        return QStringLiteral("print");
    }
    return QStringLiteral("type ") + type;
}

// Display texts are padded as on the terminal's screen; the register keeps the part before
// the first double blank.
QString padded(const QString& text, const QString& second = QString())
{
    QString out = text.leftJustified(20, QLatin1Char(' '));
    return second.isEmpty() ? out : out + second;
}

} // namespace

TerminalSession::TerminalSession(QTcpSocket* socket, TerminalServer& server)
    : QObject(&server), m_socket(socket), m_server(server)
{
    // The session owns the socket from here on, and the server owns the session, so deleting the
    // session takes the socket with it.
    socket->setParent(this);
    m_server.log(QStringLiteral("link opened from %1:%2")
                     .arg(socket->peerAddress().toString())
                     .arg(socket->peerPort()));
    connect(socket, &QTcpSocket::readyRead, this, &TerminalSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (m_flooded > 0) {
            m_server.log(QStringLiteral("%1 bytes of the frame without end sent").arg(m_flooded));
        }
        m_server.log(QStringLiteral("link closed by the register"));
        // This runs inside a signal of the session's own child socket, so the delete has to wait
        // for the event loop; deleting at once would destroy the sender while it is still
        // emitting.
        deleteLater();
    });
}

TerminalSession::~TerminalSession()
{
    // The timer's callback captures this, so it must not fire once the session is gone.
    Clock::clearTimer(m_timer);
}

// Cuts the gathered bytes at their first byte: a reply byte, a frame from STX to one byte past
// ETX, or junk up to the next byte that can start either. An unfinished frame stays in m_in and is
// looked at again on the next delivery, so a frame may come in any number of pieces.
void TerminalSession::onReadyRead()
{
    m_in += m_socket->readAll();
    while (!m_in.isEmpty()) {
        const char b = m_in.at(0);
        if (b == EcrFrame::ACK || b == EcrFrame::NAK) {
            // Bytes leave m_in before they are handled, here and in the other two branches, so the
            // loop always moves on.
            m_in.remove(0, 1);
            m_server.log(
                QStringLiteral("ECR->POS %1\n  hex  %2")
                    .arg(b == EcrFrame::ACK ? QStringLiteral("<ACK>") : QStringLiteral("<NAK>"),
                         EcrFrame::hex(QByteArray(1, b))));
            onReply(b == EcrFrame::ACK);
            continue;
        }
        if (b == EcrFrame::STX) {
            const qsizetype etx = m_in.indexOf(EcrFrame::ETX);
            // The check byte follows ETX and belongs to the frame. It is taken by position, so a
            // check byte that happens to equal ACK, NAK or STX is not mistaken for one. With ETX
            // at index 40, 42 bytes must be there.
            if (etx < 0 || etx + 1 >= m_in.size()) {
                return; // the rest of the frame is still on its way
            }
            const QByteArray frame = m_in.left(etx + 2);
            m_in.remove(0, etx + 2);
            onFrame(frame);
            continue;
        }
        qsizetype end = 1;
        while (end < m_in.size() && m_in.at(end) != EcrFrame::STX &&
               m_in.at(end) != EcrFrame::ACK && m_in.at(end) != EcrFrame::NAK) {
            ++end;
        }
        const QByteArray junk = m_in.left(end);
        m_in.remove(0, end);
        m_server.log(
            QStringLiteral("ECR->POS %1 bytes outside a frame, ignored\n  hex  %2\n  text %3")
                .arg(junk.size())
                .arg(EcrFrame::hex(junk), EcrFrame::tagged(junk)));
    }
}

// Decides what one request gets. The order matters: a wrong check byte is refused before the
// payload is compared or acted on, a running conversation is protected before a new mode is read,
// and the modes that withhold the ACK come before it is sent.
void TerminalSession::onFrame(const QByteArray& frame)
{
    const EcrFrame::Parsed parsed = EcrFrame::parse(frame);
    // Read before the check byte is judged, so that the log also describes a damaged request.
    const Request request = readRequest(parsed.payload);
    m_server.log(
        QStringLiteral("ECR->POS frame, %1 bytes, check byte %2 %3\n  hex  %4\n  text %5\n  %6")
            .arg(frame.size())
            .arg(parsed.received, 2, 16, QLatin1Char('0'))
            .arg(parsed.checkOk() ? QStringLiteral("right")
                                  : QStringLiteral("wrong (expected %1)")
                                        .arg(parsed.expected, 2, 16, QLatin1Char('0')))
            .arg(EcrFrame::hex(frame), EcrFrame::tagged(frame), describe(request)));
    if (!parsed.checkOk()) {
        write(QByteArray(1, EcrFrame::NAK), QStringLiteral("<NAK> (check byte wrong)"));
        return;
    }
    if (m_busy) {
        // The register sends a request again when our ACK did not reach it in time.
        if (parsed.payload == m_currentRequest) {
            write(QByteArray(1, EcrFrame::ACK), QStringLiteral("<ACK> (repeated request)"));
        } else {
            m_server.log(QStringLiteral("busy with the previous request, ignored"));
        }
        return;
    }

    // Read only for a new request, so a change of the mode file during a conversation takes effect
    // with the next one.
    m_mode = m_server.currentMode();
    const QString name = requestName(request.type);
    using K = TerminalMode::Kind;
    // A negative count means no limit. With nak:2, requests one and two find m_affected at 0 and 1
    // and are refused; the third finds 2 and is answered normally. The count starts afresh with
    // each connection.
    const bool limited = m_mode.count < 0 || m_affected < m_mode.count;
    if (m_mode.kind == K::NoAnswer && limited) {
        ++m_affected;
        m_server.log(QStringLiteral("no answer (mode %1)").arg(m_mode.text()));
        m_server.report(QStringLiteral("%1 result=no-answer").arg(name));
        return;
    }
    if (m_mode.kind == K::Nak && limited) {
        ++m_affected;
        write(QByteArray(1, EcrFrame::NAK), QStringLiteral("<NAK> (mode %1)").arg(m_mode.text()));
        m_server.report(QStringLiteral("%1 result=nak").arg(name));
        return;
    }

    // The ACK may be held only when sendCurrent will follow to carry it. The modes listed here
    // never queue a message, so with them a held ACK would never leave.
    const bool joined = m_server.options().segments == TerminalServer::Options::Segments::Joined &&
                        m_mode.kind != K::AckOnly && m_mode.kind != K::Drop &&
                        m_mode.kind != K::Reset && m_mode.kind != K::EndlessFrame &&
                        m_mode.kind != K::Stray;
    if (joined) {
        m_joinAck = true;
        m_server.log(QStringLiteral("POS->ECR <ACK> held, to go out with the first message"));
    } else {
        write(QByteArray(1, EcrFrame::ACK), QStringLiteral("<ACK>"));
    }
    if (m_mode.kind == K::AckOnly) {
        m_server.report(QStringLiteral("%1 result=ack-only").arg(name));
        return;
    }
    if (m_mode.kind == K::EndlessFrame || m_mode.kind == K::Stray) {
        // No message ever follows; a repeat of the request is only acknowledged.
        m_busy = true;
        m_currentRequest = parsed.payload;
        m_server.report(QStringLiteral("%1 result=%2").arg(name, m_mode.text()));
        if (m_mode.kind == K::EndlessFrame) {
            m_timer = Clock::setTimeout(
                m_server.options().delayMs, [this] { startEndlessFrame(); }, this);
        } else {
            // In this mode the count is a gap in milliseconds, not a number of requests: 500 sends
            // a stray item every 500 ms.
            m_timer = Clock::setTimeout(
                m_mode.count >= 0 ? m_mode.count : kStrayGapMs, [this] { sendStray(); }, this);
        }
        return;
    }
    if (m_mode.kind == K::Drop || m_mode.kind == K::Reset) {
        const bool reset = m_mode.kind == K::Reset;
        m_server.report(QStringLiteral("%1 result=%2").arg(name, m_mode.text()));
        m_timer = Clock::setTimeout(
            m_server.options().delayMs, [this, reset] { closeLink(reset); }, this);
        return;
    }

    m_busy = true;
    m_currentRequest = parsed.payload;
    // The whole answer is built once, before anything is sent. Resends reuse the stored payloads,
    // so they take no new running numbers and keep the same date and time.
    m_queue = answerFor(request, m_result);
    // answerFor leaves only the outcome in m_result; the name in front makes it a full report
    // line, such as "print result=printed".
    m_result = name + QLatin1Char(' ') + m_result;
    advance();
}

// Moves on to the message now first in the queue. Callers remove the finished message beforehand;
// the resend count starts again for each message.
void TerminalSession::advance()
{
    m_awaitingAck = false;
    m_resends = 0;
    if (m_queue.isEmpty()) {
        finishConversation();
        return;
    }
    // A held ACK can't wait for the delay, since the register is waiting for it. sendCurrent
    // clears the flag, so later messages are delayed as usual.
    if (m_joinAck) {
        sendCurrent();
        return;
    }
    m_timer = Clock::setTimeout(
        m_server.options().delayMs, [this] { sendCurrent(); }, this);
}

// Sends the first message without removing it: it stays in the queue until it is acknowledged or
// given up, so a resend is just another call.
void TerminalSession::sendCurrent()
{
    if (m_queue.isEmpty()) {
        return;
    }
    const Message& msg = m_queue.first();
    // Copy m_resends of this message: bad-check:N spoils the first N copies.
    const bool corrupt = (m_mode.kind == TerminalMode::Kind::BadCheck &&
                          (m_mode.count < 0 || m_resends < m_mode.count)) ||
                         m_mode.kind == TerminalMode::Kind::BadCheckEndless;
    const QByteArray frame = EcrFrame::build(msg.payload, corrupt);
    const QString what = QStringLiteral("frame %1, %2 bytes, check byte %3%4\n  hex  %5\n  text %6")
                             .arg(msg.what)
                             .arg(frame.size())
                             .arg(static_cast<quint8>(frame.back()), 2, 16, QLatin1Char('0'))
                             .arg(corrupt ? QStringLiteral(" (wrong on purpose)") : QString())
                             .arg(EcrFrame::hex(frame), EcrFrame::tagged(frame));
    if (m_joinAck) {
        m_joinAck = false;
        // One buffer and one write, so that the ACK and the frame are handed to the socket
        // together.
        write(QByteArray(1, EcrFrame::ACK) + frame, QStringLiteral("<ACK> joined with ") + what);
    } else if (m_server.options().segments == TerminalServer::Options::Segments::Split) {
        writeFrame(frame);
        m_server.log(QStringLiteral("POS->ECR in two writes: ") + what);
    } else {
        write(frame, what);
    }
    m_awaitingAck = true;
    m_timer = Clock::setTimeout(
        m_server.options().ackTimeoutMs, [this] { onAckTimeout(); }, this);
}

void TerminalSession::onReply(bool ack)
{
    // While the delay before a message is running, m_timer holds that delay. Acting on a reply
    // byte then would cancel the delay and remove a message that was never sent.
    if (!m_awaitingAck) {
        m_server.log(QStringLiteral("reply byte without a message waiting for it, ignored"));
        return;
    }
    // The wait must end before a NAK leads to a resend, or the old timeout would fire as well and
    // send one copy more.
    Clock::clearTimer(m_timer);
    if (ack) {
        m_queue.removeFirst();
        advance();
        return;
    }
    // A NAK counts as silence: both use up the same resends.
    onAckTimeout();
}

void TerminalSession::onAckTimeout()
{
    if (m_mode.kind == TerminalMode::Kind::BadCheckEndless) {
        ++m_resends;
        m_server.log(QStringLiteral("no ACK for the message, resend %1 (no limit)").arg(m_resends));
        sendCurrent();
        return;
    }
    if (m_resends < kMaxResends) {
        ++m_resends;
        m_server.log(QStringLiteral("no ACK for the message, resend %1 of %2")
                         .arg(m_resends)
                         .arg(kMaxResends));
        sendCurrent();
        return;
    }
    // Giving up one message does not end the conversation; the next one is still sent, and the
    // result stays as answerFor decided it.
    m_server.log(QStringLiteral("message given up after %1 resends").arg(kMaxResends));
    m_queue.removeFirst();
    advance();
}

// Clearing m_busy makes the session ready for the next request. The same payload arriving after
// this is a new request, not a repeat.
void TerminalSession::finishConversation()
{
    m_busy = false;
    m_currentRequest.clear();
    m_server.log(QStringLiteral("done: ") + m_result);
    m_server.report(m_result);
}

void TerminalSession::write(const QByteArray& bytes, const QString& what)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_server.log(QStringLiteral("POS->ECR not sent, link closed: ") + what);
        return;
    }
    m_socket->write(bytes);
    // Pushes the bytes out now instead of on return to the event loop, where writes made close
    // together could leave as one.
    m_socket->flush();
    // A single byte gets its hex line here; for the messages of the queue, sendCurrent has already
    // put the hex into the text.
    if (bytes.size() == 1) {
        m_server.log(QStringLiteral("POS->ECR %1\n  hex  %2").arg(what, EcrFrame::hex(bytes)));
    } else {
        m_server.log(QStringLiteral("POS->ECR ") + what);
    }
}

void TerminalSession::writeFrame(const QByteArray& bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    // An odd frame has its longer part last: 101 bytes go out as 50 and 51.
    const qsizetype half = bytes.size() / 2;
    m_socket->write(bytes.left(half));
    m_socket->flush();
    // Apart in time, so that the register reads them as two deliveries.
    const QByteArray rest = bytes.mid(half);
    // The rest is captured by value because the caller's frame is gone when this fires. The id is
    // not kept in m_timer, which is about to hold the ACK wait. The link may have closed in
    // between, hence the second check of its state.
    Clock::setTimeout(
        kSplitGapMs,
        [this, rest] {
            if (m_socket->state() == QAbstractSocket::ConnectedState) {
                m_socket->write(rest);
                m_socket->flush();
            }
        },
        this);
}

void TerminalSession::closeLink(bool reset)
{
    if (reset) {
        // A zero linger time makes the close a reset, as when the terminal loses power.
        const linger lin{1, 0};
        ::setsockopt(static_cast<int>(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lin,
                     sizeof lin);
        m_server.log(QStringLiteral("link reset by the terminal"));
        m_socket->abort();
    } else {
        m_server.log(QStringLiteral("link closed by the terminal"));
        // Unlike abort, this lets bytes still queued go out before the link closes.
        m_socket->disconnectFromHost();
    }
}

void TerminalSession::startEndlessFrame()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    m_server.log(QStringLiteral("POS->ECR <STX><STX>20010100 and then bytes without end, never an "
                                "<ETX> (mode endless-frame)"));
    m_socket->write(QByteArray(2, EcrFrame::STX) + "20010100");
    // Each time the socket has passed some bytes on, the queue is topped up again; the direct call
    // below starts the cycle.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { floodMore(); });
    floodMore();
}

void TerminalSession::floodMore()
{
    static const QByteArray chunk(kFloodChunk, 'A');
    // Stops once 65536 bytes are queued, so memory stays bounded when the register reads slowly or
    // not at all. After the ten opening bytes, four chunks of 16384 bring the queue to 65546.
    while (m_socket->state() == QAbstractSocket::ConnectedState &&
           m_socket->bytesToWrite() < kFloodQueue) {
        m_socket->write(chunk);
        // Counts bytes handed to the socket, including those still queued, without the ten opening
        // bytes.
        m_flooded += chunk.size();
    }
}

void TerminalSession::sendStray()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    const int n = ++m_strays;
    // Cycles through three kinds: 1 is the noise byte, 2 the message, 3 the ACK, 4 the noise byte
    // again. None sets m_awaitingAck, so a reply to them is only logged.
    switch (n % 3) {
    case 1:
        write(QByteArrayLiteral("#"), QStringLiteral("stray %1: a noise byte").arg(n));
        break;
    case 2:
        write(EcrFrame::build(shortMessage("99", padded(QStringLiteral("NEZNANO"))), false),
              QStringLiteral("stray %1: a message with identifier \"99\"").arg(n));
        break;
    default:
        write(QByteArray(1, EcrFrame::ACK),
              QStringLiteral("stray %1: an <ACK> for nothing").arg(n));
        break;
    }
    m_timer = Clock::setTimeout(
        m_mode.count >= 0 ? m_mode.count : kStrayGapMs, [this] { sendStray(); }, this);
}

// Checks the form and takes the fields out. The first fault found goes into problem, and callers
// must look at that first, because a wrong field count or header leaves the other members empty.
TerminalSession::Request TerminalSession::readRequest(const QByteArray& payload) const
{
    Request r;
    r.payload = payload;
    const QByteArrayList f = EcrFrame::fields(payload);
    if (f.size() != 20 || !payload.endsWith(EcrFrame::FS)) {
        r.problem = QStringLiteral("%1 fields, a request has 20").arg(f.size());
        return r;
    }
    const QByteArray& head = f.at(0);
    // Ten zeros, a two-digit type, a flag of 0 or 1, "00" and, for a void, six more digits.
    // "000000000010100000123" gives type "10", flag "1" and voidNumber "000123"; without the last
    // six digits voidNumber is empty.
    static const QRegularExpression headForm(QStringLiteral("^0{10}\\d{2}[01]00(\\d{6})?$"));
    if (!headForm.match(QString::fromLatin1(head)).hasMatch()) {
        r.problem = QStringLiteral("header \"%1\" malformed").arg(QString::fromLatin1(head));
        return r;
    }
    r.type = QString::fromLatin1(head.mid(10, 2));
    r.receiptFlag = QString::fromLatin1(head.mid(12, 1));
    r.voidNumber = QString::fromLatin1(head.mid(15));
    r.amount = f.at(1);
    r.currency = f.at(4);
    r.printText = f.at(16);
    // A minus sign passes here; answerFor refuses a sale of zero or less with a message of its
    // own.
    static const QRegularExpression amountForm(QStringLiteral("^-?\\d+$"));
    if (!amountForm.match(QString::fromLatin1(r.amount)).hasMatch()) {
        r.problem =
            QStringLiteral("amount \"%1\" is not a number").arg(QString::fromLatin1(r.amount));
    } else if (f.at(3) != "+0" || f.at(15) != "08") {
        r.problem = QStringLiteral("fields 3 and 15 must be \"+0\" and \"08\"");
    } else if ((r.type == QLatin1String("10")) != (r.voidNumber.size() == 6)) {
        r.problem = QStringLiteral("a void, and only a void, names the sale's number");
    } else if (r.type != QLatin1String("01") && r.type != QLatin1String("10") &&
               r.type != QLatin1String("00") && r.type != QLatin1String("97")) {
        r.problem = QStringLiteral("unknown request type ") + r.type;
    }
    return r;
}

QString TerminalSession::describe(const Request& request) const
{
    if (!request.problem.isEmpty()) {
        return QStringLiteral("request not understood: ") + request.problem;
    }
    QString out =
        QStringLiteral("request %1 (%2), receipt flag %3, amount %4, currency %5")
            .arg(requestName(request.type), request.type, request.receiptFlag)
            .arg(QString::fromLatin1(request.amount), QString::fromLatin1(request.currency));
    if (request.type == QLatin1String("10")) {
        out += QStringLiteral(", voids sale ") + request.voidNumber;
    }
    if (request.type == QLatin1String("97")) {
        out += QStringLiteral(", print text in %1:").arg(m_server.options().charset.name());
        QByteArray text = request.printText;
        const bool ends = text.endsWith(EcrFrame::FF);
        // Taken off before splitting, or it would stay on the last printed line.
        if (ends) {
            text.chop(1);
        }
        for (const QByteArray& line : text.split(EcrFrame::CR)) {
            if (!line.isEmpty()) {
                out += QStringLiteral("\n    | ") + m_server.options().charset.decode(line);
            }
        }
        if (ends) {
            out += QStringLiteral("\n    <FF> end of the print job");
        }
    }
    return out;
}

// Builds the messages for a request in sending order and puts the outcome into result. A request
// that is not understood still has its ACK by now; the refusal is this error message. The modes
// change only the cases tested here, so decline leaves test and print requests as they are.
QList<TerminalSession::Message> TerminalSession::answerFor(const Request& request, QString& result)
{
    using K = TerminalMode::Kind;
    QList<Message> out;
    QString trans;
    if (!request.problem.isEmpty()) {
        out << Message{shortMessage("22", padded(QStringLiteral("NAPACNA ZAHTEVA"))),
                       QStringLiteral("error")};
        result = QStringLiteral("result=rejected (%1)").arg(request.problem);
        return out;
    }
    if (request.type == QLatin1String("00")) {
        out << Message{finalMessage(request, QStringLiteral("01"),
                                    padded(QStringLiteral("TEST OK")), false, trans),
                       QStringLiteral("final")};
        result = QStringLiteral("result=ok");
        return out;
    }
    if (request.type == QLatin1String("97")) {
        if (m_mode.kind == K::PrintError) {
            out << Message{shortMessage("22", padded(QStringLiteral("NAPAKA TISKALNIKA"))),
                           QStringLiteral("error")};
            result = QStringLiteral("result=print-error");
        } else {
            out << Message{finalMessage(request, QStringLiteral("01"),
                                        padded(QStringLiteral("NATISNJENO")), false, trans),
                           QStringLiteral("final")};
            result = QStringLiteral("result=printed");
        }
        return out;
    }

    const bool sale = request.type == QLatin1String("01");
    if (sale && request.amount.toLongLong() <= 0) {
        out << Message{shortMessage("22", padded(QStringLiteral("NAPACEN ZNESEK"))),
                       QStringLiteral("error")};
        result = QStringLiteral("amount=%1 result=error").arg(QString::fromLatin1(request.amount));
        return out;
    }
    if (sale) {
        out << Message{shortMessage("20", padded(QStringLiteral("VSTAVITE KARTICO"))),
                       QStringLiteral("status")};
        out << Message{shortMessage("20", padded(QStringLiteral("VNESITE PIN"))),
                       QStringLiteral("status")};
    } else {
        out << Message{shortMessage("20", padded(QStringLiteral("POVEZOVANJE"))),
                       QStringLiteral("status")};
    }
    const QString amount = QStringLiteral("amount=") + QString::fromLatin1(request.amount);
    // Comes after the status messages, so the register sees a payment begin and then break off. No
    // transaction number is used.
    if (m_mode.kind == K::Error) {
        out << Message{shortMessage("22", padded(QStringLiteral("PREKINJENO"))),
                       QStringLiteral("error")};
        result = amount + QStringLiteral(" result=error");
        return out;
    }
    bool approve = m_mode.kind != K::Decline;
    QString display = approve
                          ? padded(QStringLiteral("ODOBRENO"), QStringLiteral("HVALA"))
                          : padded(QStringLiteral("ZAVRNJENO"), QStringLiteral("KLICITE BANKO"));
    // markVoided records the number, so it must be asked only when the void would be approved; a
    // declined void can be tried again later. A second approved void of one sale ends here as a
    // decline.
    if (!sale && approve && !m_server.markVoided(request.voidNumber)) {
        approve = false;
        display = padded(QStringLiteral("ZE STORNIRANO"));
    }
    // wrong-type: a sale gets the final message of a void.
    const QString answeredType =
        sale && m_mode.kind == K::WrongType ? QStringLiteral("10") : QString();
    out << Message{finalMessage(request, approve ? QStringLiteral("01") : QStringLiteral("00"),
                                display, true, trans, answeredType),
                   QStringLiteral("final")};
    // trans is filled by finalMessage above, so the result can't be put together earlier. A
    // declined payment has a number too.
    result =
        QStringLiteral("%1 result=%2 trans=%3")
            .arg(amount, approve ? QStringLiteral("approved") : QStringLiteral("declined"), trans);
    if (!sale) {
        result += QStringLiteral(" voided=") + request.voidNumber;
    }
    return out;
}

QByteArray TerminalSession::shortMessage(const char* identifier, const QString& display)
{
    // Positions 2-7 carry the terminal and source ids and a filler; the text starts at 8.
    return EcrFrame::payload({QByteArray(identifier) + "010100" + display.toLatin1()});
}

// Fills the final message by field position and returns the number it used through transNumber. A
// given type replaces only the one in the header; numbering and amount still follow the request's
// real type.
QByteArray TerminalSession::finalMessage(const Request& request, const QString& flag,
                                         const QString& display, bool withCard,
                                         QString& transNumber, const QString& type)
{
    // Taken once, so that date, time and cryptogram agree even at midnight.
    const QDateTime now = Clock::now();
    const bool counted = request.type == QLatin1String("01") || request.type == QLatin1String("10");
    // Tests and prints take no transaction number, but every final message takes a sequence number
    // below.
    transNumber = counted ? m_server.nextTransNumber() : QStringLiteral("000000");
    const QString tid = QStringLiteral("BK004711");
    const QByteArray head =
        QStringLiteral("10%1%2%3%4%5%6%7%8%9")
            .arg(QStringLiteral("01"), QStringLiteral("01"), m_server.nextSeqNumber(),
                 type.isEmpty() ? request.type : type, flag, transNumber, QStringLiteral("0001"),
                 now.toString(QStringLiteral("ddMMyy")), now.toString(QStringLiteral("HHmmss")))
            .toLatin1();
    // Forty empty fields; those not set below stay empty but keep the later ones in their places.
    QByteArrayList f(40);
    f[0] = head;
    f[1] = counted ? request.amount : QByteArray("0");
    f[3] = "+0";
    f[4] = request.currency;
    f[11] = tid.toLatin1();
    f[12] = "000000000123456";
    f[20] = display.toLatin1();
    if (withCard) {
        const QByteArray cryptogram =
            QCryptographicHash::hash((tid + transNumber + now.toString(Qt::ISODate)).toUtf8(),
                                     QCryptographicHash::Md5)
                .toHex()
                .toUpper()
                .left(16);
        const bool ok = flag == QLatin1String("01");
        f[5] = "C";
        f[6] = m_server.options().fullCardData ? "5413330089010019" : "541333******0019";
        // The masked form has the same 16 characters as the whole number: six digits, six
        // asterisks, four digits.
        if (m_server.options().fullCardData) {
            f[32] = "1234ABCD5678EF90";
        }
        f[7] = "2812";
        f[10] = ok ? QByteArray::number(100000 + transNumber.toInt() * 7919 % 900000) : "";
        f[13] = "MASTERCARD";
        f[23] = "4F07A0000000041010"
                "9F2608" +
                cryptogram +
                "9F270180"
                "9F360200" +
                QByteArray::number(transNumber.toInt() % 90 + 10);
        f[24] = "1";
        f[26] = "0";
        f[27] = "00";
        f[28] = ok ? "000" : "005";
        f[29] = ok ? "0" : "1";
        f[33] = "NOVAK/MAJA";
        // Twelve digits that follow from the transaction number: 12 gives 600000000012. The sum is
        // beyond 32 bits, hence the LL.
        f[34] = QStringLiteral("%1")
                    .arg(transNumber.toInt() + 600000000000LL, 12, 10, QLatin1Char('0'))
                    .toLatin1();
        f[35] = "1";
        f[36] = request.amount;
    }
    return EcrFrame::payload(f);
}
