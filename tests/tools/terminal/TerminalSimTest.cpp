/*
 * Plays the register's side of a framed serial-style protocol against the terminal-sim program
 * over local TCP and checks its replies, output and log. Requests are built by request() as two
 * STX, fields closed by FS, ETX and a check byte; Link sends them and cuts the incoming stream
 * back into single bytes and frames, which readMessage() takes apart. The usual exchange is
 * request, ACK, status messages and a final or error message, where each message must be
 * acknowledged or it is sent again. Terminal holds the peer with its log and the mode file that
 * changes its behaviour while it runs.
 */
#include "support/EventLoop.h"
#include "support/PeerProcess.h"
#include "support/TempDataDir.h"

#include <QDate>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char FS = 0x1C;

// An empty input gives 0. Equal bytes cancel out in pairs, so the 20 field separators of a full
// request add nothing to the check byte.
quint8 xorOf(const QByteArray& bytes)
{
    quint8 x = 0;
    for (char c : bytes) {
        x ^= static_cast<quint8>(c);
    }
    return x;
}

QByteArray frameOf(const QByteArray& payload)
{
    // The check byte covers the payload and ETX but not the two leading STX. readMessage() applies
    // the same rule to the terminal's frames.
    const QByteArray body = payload + ETX;
    return QByteArray(2, STX) + body + static_cast<char>(xorOf(body));
}

// The register's request: 20 fields, each closed by FS.
QByteArray requestPayload(const QByteArray& type, const QByteArray& amount, char receipt = '1',
                          const QByteArray& saleNumber = {}, const QByteArray& printText = {})
{
    QByteArrayList f(20);
    // Field 0 has fixed positions: the type at 10, the receipt flag at 12, "00" at 13 and the
    // optional sale number from 15. A six-digit number therefore moves the first FS from 15 to 21.
    f[0] = QByteArray(10, '0') + type + receipt + "00" + saleNumber;
    f[1] = amount;
    f[3] = "+0";
    f[4] = "978";
    f[15] = "08";
    f[16] = printText;
    QByteArray out;
    for (const QByteArray& field : f) {
        // Empty fields get their FS too. The terminal counts the fields, and a request with 19 of
        // them is rejected.
        out += field + FS;
    }
    return out;
}

QByteArray request(const QByteArray& type, const QByteArray& amount, char receipt = '1',
                   const QByteArray& saleNumber = {}, const QByteArray& printText = {})
{
    return frameOf(requestPayload(type, amount, receipt, saleNumber, printText));
}

// One message of the terminal, taken apart as the register reads it.
struct Message
{
    // The frame as received, including STX, ETX and check byte, for failure output.
    QByteArray raw;
    QByteArrayList fields; // the fields closed by FS
    // Tells whether framing and check byte were right. The fields are filled in either case, so a
    // test can look at the content of a spoiled message.
    bool checkOk = false;

    // The tests meet "10" for the final message, "20" for a status, "22" for an error and "99" for
    // a message that does not belong to the exchange.
    QByteArray id() const { return field(0).left(2); }
    // A field the message does not have reads as empty, so a default Message can be queried
    // without a check. n must not be negative.
    QByteArray field(int n) const { return n < fields.size() ? fields.at(n) : QByteArray(); }
    // Status and error messages carry their text in field 0 from position 8.
    QByteArray shortText() const { return field(0).mid(8); }
    // The final message's display text, up to the first double blank.
    QByteArray display() const
    {
        const QByteArray d = field(20);
        const qsizetype cut = d.indexOf("  ");
        // A text without a double blank is returned whole, and so is one that begins with it,
        // because the cut must be above 0.
        return cut > 0 ? d.left(cut) : d;
    }
};

// Splits a frame as Link::next() returns it. It also accepts an empty array or a single byte,
// which simply leave checkOk false.
Message readMessage(const QByteArray& frame)
{
    Message m;
    m.raw = frame;
    const qsizetype etx = frame.indexOf(ETX);
    const QByteArray payload = frame.mid(2, etx - 2);
    // The ETX must be the last byte but one, so exactly the check byte follows it. The tests run
    // from left to right, and an empty frame fails the first one, so back() is not reached for it.
    m.checkOk = etx == frame.size() - 2 && frame.startsWith(QByteArray(2, STX)) &&
                xorOf(payload + ETX) == static_cast<quint8>(frame.back());
    qsizetype start = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        // Only text closed by FS becomes a field; characters behind the last FS are left out of
        // the list.
        if (payload.at(i) == FS) {
            m.fields << payload.mid(start, i - start);
            start = i + 1;
        }
    }
    return m;
}

// The register's end of the link: bytes in, single reply bytes and whole frames out.
class Link
{
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return testloop::runUntil(
            [&] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        // Pushes the bytes towards the operating system now instead of at the next turn of the
        // event loop. It does not wait until the terminal has read them.
        m_socket.flush();
    }

    // Opens the link and sends the request; true once the terminal has acknowledged it.
    bool openAndSend(quint16 port, const QByteArray& frame)
    {
        if (!open(port)) {
            return false;
        }
        send(frame);
        // The ACK must be the very first item. A NAK, a frame or a timeout, which gives an empty
        // item, all count as failure.
        return next() == QByteArray(1, ACK);
    }

    // The next ACK or NAK byte or whole frame; empty when nothing came in time.
    QByteArray next(int timeoutMs = 3000)
    {
        QByteArray item;
        testloop::runUntil(
            [&] {
                // Adds whatever has arrived and tries to cut one item from the front. The rest
                // stays in m_in for the next call, so an ACK and a frame that arrive together are
                // still returned one after the other.
                m_in += m_socket.readAll();
                item = take();
                return !item.isEmpty();
            },
            timeoutMs);
        return item;
    }

    // Reads and acknowledges messages until the final or error message.
    Message conclude(QList<Message>* statuses = nullptr)
    {
        // The limit of ten messages keeps a terminal that sends status after status from holding
        // the test for ever; running into it gives an empty Message.
        for (int i = 0; i < 10; ++i) {
            const QByteArray frame = next();
            // Covers both a timeout and a lone ACK or NAK where a message was due. The caller then
            // sees an empty id and display.
            if (frame.size() < 2) {
                return Message();
            }
            const Message m = readMessage(frame);
            // The ACK goes out before the message is judged, even when its check byte is wrong.
            // The bad-check test depends on this to get through the whole exchange, so callers
            // must look at checkOk themselves.
            send(QByteArray(1, ACK));
            if (m.id() == "20") {
                if (statuses) {
                    statuses->append(m);
                }
                continue;
            }
            return m;
        }
        return Message();
    }

    bool waitClosed(int timeoutMs = 3000)
    {
        return testloop::runUntil(
            [&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }

    QTcpSocket& socket() { return m_socket; }

    // Everything received and not yet taken, also what came behind the last item taken.
    QByteArray takeAll()
    {
        // Unlike next() this does not wait and does not look for frame ends, which makes it usable
        // for a stream that never completes a frame.
        const QByteArray out = m_in + m_socket.readAll();
        m_in.clear();
        return out;
    }

private:
    // Cuts one item from the front of m_in, or returns nothing and leaves the buffer alone while a
    // frame is incomplete.
    QByteArray take()
    {
        if (m_in.isEmpty()) {
            return {};
        }
        qsizetype len = 1;
        // Only STX opens a frame; any other byte is an item of its own, be it ACK, NAK or noise.
        if (m_in.at(0) == STX) {
            const qsizetype etx = m_in.indexOf(ETX);
            // The check byte comes after ETX, so finding ETX is not enough. With ETX at index 45
            // the frame is complete at 47 bytes, which is the length taken.
            if (etx < 0 || etx + 1 >= m_in.size()) {
                return {};
            }
            len = etx + 2;
        }
        const QByteArray out = m_in.left(len);
        m_in.remove(0, len);
        return out;
    }

    QTcpSocket m_socket;
    QByteArray m_in;
};

class Terminal
{
public:
    // The short delay and the 300 ms acknowledgement timeout keep the tests quick. Waits elsewhere
    // are chosen around the 300 ms, so changing it affects the resend and segment tests.
    explicit Terminal(QStringList args = {})
        : m_log(m_dir.file(QStringLiteral("terminal.log"))),
          m_peer(QStringLiteral("terminal-sim"),
                 QStringList{QStringLiteral("--log"), m_log, QStringLiteral("--delay"),
                             QStringLiteral("10"), QStringLiteral("--ack-timeout"),
                             QStringLiteral("300")} +
                     args)
    {
    }

    bool start() { return m_peer.start(); }
    quint16 port() const { return m_peer.port(); }
    PeerProcess& peer() { return m_peer; }

    bool waitForOutput(const QString& text, int timeoutMs = 5000)
    {
        return testloop::runUntil([&] { return m_peer.output().contains(text); }, timeoutMs);
    }

    // Reads the log as it stands now. Tests wait for a matching line of output, or poll the log
    // itself, before they rely on its content.
    QString log() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void setMode(const QString& mode)
    {
        // The mode file lies beside the log and carries its name with .mode added. The terminal
        // notices it on its own time, so callers wait for the reported mode before sending.
        QFile f(m_log + QStringLiteral(".mode"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mode.toUtf8());
    }

    void clearMode() { QFile::remove(m_log + QStringLiteral(".mode")); }

private:
    // The declaration order is needed: the log path is made from the directory and the peer's
    // arguments from the log path, and members are initialised in this order.
    TempDataDir m_dir;
    QString m_log;
    PeerProcess m_peer;
};

// Card sale on a fresh link; the final message (or an empty one).
Message sale(Terminal& terminal, const QByteArray& cents, QList<Message>* statuses = nullptr)
{
    // The link lives only for this call and is closed on return. Amounts are in cents, so "1250"
    // is 12.50.
    Link link;
    if (!link.openAndSend(terminal.port(), request("01", cents))) {
        return Message();
    }
    return link.conclude(statuses);
}

QByteArray linkTestFrame()
{
    // Written out byte by byte: header, amount 0, exponent, currency, the empty fields, "08".
    return QByteArray(2, STX) + "000000000000100" + FS + "0" + FS + FS + "+0" + FS + "978" +
           QByteArray(11, FS) + "08" + QByteArray(5, FS) + ETX + static_cast<char>(0x27);
}

QByteArray sale1250Frame()
{
    // Against the link test the type changes from "00" to "01" and the amount from "0" to "1250",
    // three bytes more. The check byte becomes 30^06^1B^36^08^03 = 10 hex.
    return QByteArray(2, STX) + "000000000001100" + FS + "1250" + FS + FS + "+0" + FS + "978" +
           QByteArray(11, FS) + "08" + QByteArray(5, FS) + ETX + static_cast<char>(0x10);
}

} // namespace

TEST(TerminalSim, RequestFramesOfTheProtocolAreAccepted)
{
    // The frames the register sends, with their check bytes; each is acknowledged.
    EXPECT_EQ(linkTestFrame().size(), 47);
    EXPECT_EQ(linkTestFrame(), request("00", "0"));
    EXPECT_EQ(sale1250Frame().size(), 50);
    EXPECT_EQ(sale1250Frame(), request("01", "1250"));
    // The third row differs from the second only in the receipt flag, '0' for '1'. That flips the
    // lowest bit of the XOR, so its check byte is 11 instead of 10. The void names a sale this
    // terminal has not made; it still ends in a final message, and only the identifier is checked
    // here.
    const struct
    {
        const char* name;
        QByteArray frame;
        quint8 check;
    } cases[] = {
        {"link test", linkTestFrame(), 0x27},
        {"sale 12.50", sale1250Frame(), 0x10},
        {"sale 12.50, receipt printed by the register", request("01", "1250", '0'), 0x11},
        {"void", request("10", "1250", '1', "000042"),
         xorOf(requestPayload("10", "1250", '1', "000042") + ETX)},
        {"print", request("97", "0", '1', {}, "1ABC\r1\r1\r\xff"),
         xorOf(requestPayload("97", "0", '1', {}, "1ABC\r1\r1\r\xff") + ETX)},
    };
    Terminal terminal;
    ASSERT_TRUE(terminal.start()) << terminal.peer().errorText().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<quint8>(c.frame.back()), c.check);
        Link link;
        ASSERT_TRUE(link.open(terminal.port()));
        link.send(c.frame);
        EXPECT_EQ(link.next(), QByteArray(1, ACK));
        const Message m = link.conclude();
        EXPECT_TRUE(m.checkOk);
        EXPECT_EQ(m.id(), "10");
    }
}

TEST(TerminalSim, ApprovesTheSaleOf1250)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
    QList<Message> statuses;
    const Message m = link.conclude(&statuses);

    ASSERT_EQ(statuses.size(), 2);
    for (const Message& s : statuses) {
        EXPECT_TRUE(s.checkOk);
    }
    EXPECT_EQ(statuses.at(0).shortText().trimmed(), "VSTAVITE KARTICO");
    EXPECT_EQ(statuses.at(1).shortText().trimmed(), "VNESITE PIN");

    ASSERT_TRUE(m.checkOk) << m.raw.toHex(' ').toStdString();
    EXPECT_EQ(m.fields.size(), 40);
    // Positions in field 0 of the final message: type at 10, result at 12, transaction number at
    // 14, date at 24 and time at 30, which ends at 36.
    const QByteArray head = m.field(0);
    ASSERT_EQ(head.size(), 36);
    EXPECT_EQ(head.mid(10, 2), "01"); // sale
    EXPECT_EQ(head.mid(12, 2), "01"); // approved
    const QByteArray trans = head.mid(14, 6);
    EXPECT_EQ(trans.toInt() > 0 && trans.size() == 6, true) << trans.toStdString();
    // Date as day, month, year; time as hour, minute, second.
    EXPECT_TRUE(QDate::fromString(
                    QString::fromLatin1("20" + head.mid(28, 2) + head.mid(26, 2) + head.mid(24, 2)),
                    QStringLiteral("yyyyMMdd"))
                    .isValid());
    EXPECT_TRUE(QTime::fromString(QString::fromLatin1(head.mid(30, 6)), QStringLiteral("HHmmss"))
                    .isValid());
    EXPECT_EQ(m.field(1), "1250");
    EXPECT_EQ(m.field(3), "+0");
    EXPECT_EQ(m.field(4), "978");
    EXPECT_EQ(m.display(), "ODOBRENO");
    EXPECT_FALSE(m.field(10).isEmpty()); // authorisation code
    EXPECT_EQ(m.field(36), "1250");
    // EMV data: the application id at position 4, the cryptogram (9F26, 8 bytes) before 9F27.
    const QByteArray emv = m.field(23);
    EXPECT_EQ(emv.mid(4, 14), "A0000000041010");
    const qsizetype tag = emv.indexOf("9F26");
    ASSERT_GE(tag, 0);
    EXPECT_EQ(emv.mid(tag + 4, 2), "08");
    // The tag takes 4 characters, the length "08" takes 2 and the 8 bytes as hex take 16, so the
    // next tag must start 22 characters on. The search begins behind the length.
    EXPECT_EQ(emv.indexOf("9F27", tag + 6), tag + 22);

    EXPECT_TRUE(terminal.waitForOutput(QStringLiteral("sale amount=1250 result=approved trans=") +
                                       QString::fromLatin1(trans)));
}

TEST(TerminalSim, WrongCheckByteIsAnsweredWithNakOnly)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.open(terminal.port()));
    QByteArray bad = sale1250Frame();
    // One bit away from the right value 10, so only a real comparison of the check byte can refuse
    // the frame.
    bad[bad.size() - 1] = static_cast<char>(0x11);
    link.send(bad);
    EXPECT_EQ(link.next(), QByteArray(1, NAK));
    EXPECT_TRUE(link.next(300).isEmpty()); // no message follows a refused request

    // The same link must take a corrected request, which shows that the refused frame left nothing
    // behind in the terminal's input.
    link.send(sale1250Frame());
    EXPECT_EQ(link.next(), QByteArray(1, ACK));
    EXPECT_EQ(link.conclude().display(), "ODOBRENO");
}

TEST(TerminalSim, FrameArrivingInPiecesIsOneRequest)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.open(terminal.port()));
    const QByteArray frame = linkTestFrame();
    // Ten bytes end inside field 0. After the pause the terminal must still be waiting: an early
    // NAK would be the first item read below and fail the test.
    link.send(frame.left(10));
    testloop::runUntil([] { return false; }, 100);
    link.send(frame.mid(10));
    EXPECT_EQ(link.next(), QByteArray(1, ACK));
    const Message m = link.conclude();
    EXPECT_EQ(m.field(0).mid(10, 2), "00");
    EXPECT_EQ(m.display(), "TEST OK");
}

TEST(TerminalSim, MessageIsSentAgainOnNakAndOnSilenceThreeTimesAtMost)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
    // Kept as raw bytes, because a resend has to be identical to the first copy down to the check
    // byte.
    const QByteArray first = link.next();
    ASSERT_EQ(readMessage(first).id(), "20");
    link.send(QByteArray(1, NAK));
    EXPECT_EQ(link.next(), first);     // resend 1, after the NAK
    // The wait of 1000 ms leaves room above the 300 ms timeout after which the terminal repeats
    // the message.
    EXPECT_EQ(link.next(1000), first); // resend 2, after 300 ms of silence
    EXPECT_EQ(link.next(1000), first); // resend 3
    const QByteArray after = link.next(1000);
    EXPECT_NE(after, first); // given up: the next message follows
    EXPECT_EQ(readMessage(after).shortText().trimmed(), "VNESITE PIN");
    link.send(QByteArray(1, ACK));
    EXPECT_EQ(link.conclude().display(), "ODOBRENO");
}

TEST(TerminalSim, VoidsAnApprovedSaleOnce)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    const Message sold = sale(terminal, "1250");
    // The transaction number of the sale, which the void request has to carry. If the sale failed,
    // the message is empty and the size check below stops the test.
    const QByteArray number = sold.field(0).mid(14, 6);
    ASSERT_EQ(number.size(), 6);

    const struct
    {
        const char* flag;
        // The first void is approved with flag 01; the second attempt on the same sale must be
        // declined with flag 00 and a text saying it is already voided.
        const char* display;
    } attempts[] = {{"01", "ODOBRENO"}, {"00", "ZE STORNIRANO"}};
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.display);
        Link link;
        ASSERT_TRUE(link.open(terminal.port()));
        const QByteArray frame = request("10", "1250", '1', number);
        // 15 fixed characters and the six-digit number put the first separator at index 21.
        EXPECT_EQ(requestPayload("10", "1250", '1', number).indexOf(FS), 21);
        link.send(frame);
        ASSERT_EQ(link.next(), QByteArray(1, ACK));
        const Message m = link.conclude();
        EXPECT_TRUE(m.checkOk);
        EXPECT_EQ(m.field(0).mid(10, 2), "10");
        EXPECT_EQ(m.field(0).mid(12, 2), a.flag);
        EXPECT_NE(m.field(0).mid(14, 6), number); // the void has a number of its own
        EXPECT_EQ(m.field(1), "1250");
        EXPECT_EQ(m.display(), a.display);
    }
    EXPECT_TRUE(terminal.waitForOutput(QStringLiteral("result=declined")));
}

TEST(TerminalSim, PrintsAndLogsThePrintText)
{
    Terminal terminal({QStringLiteral("--charset"), QStringLiteral("cp852")});
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.open(terminal.port()));
    // Two parts on one link, the second closing the job with its empty lines and FF.
    const QByteArray parts[] = {QByteArray("1ABC\r1") + "\x9f\xe7\xa7\xac\xe6\xa6" + "\r",
                                QByteArray("1\x88\xa2\r1\r1\r\xff")};
    for (const QByteArray& part : parts) {
        link.send(request("97", "0", '1', {}, part));
        ASSERT_EQ(link.next(), QByteArray(1, ACK));
        const Message m = link.conclude();
        EXPECT_TRUE(m.checkOk);
        EXPECT_EQ(m.field(0).mid(10, 2), "97");
        EXPECT_EQ(m.display(), "NATISNJENO");
    }
    ASSERT_TRUE(terminal.waitForOutput(QStringLiteral("print result=printed")));
    const QString log = terminal.log();
    EXPECT_TRUE(log.contains(QStringLiteral("| 1ABC\n    | 1čšžČŠŽ\n"))) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("| 1łó\n    | 1\n    | 1\n    <FF> end of the print job")));
}

TEST(TerminalSim, LogHoldsEveryFrameBothWaysInHexAndText)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    ASSERT_EQ(sale(terminal, "1250").display(), "ODOBRENO");
    ASSERT_TRUE(terminal.waitForOutput(QStringLiteral("result=approved")));
    const QString log = terminal.log();
    const QStringList wanted = {
        QStringLiteral("ECR->POS frame, 50 bytes, check byte 10 right"),
        QStringLiteral("hex  02 02 30 30 30 30 30 30 30 30 30 30 30 31 31 30 30 1c 31 32 35 30 1c"),
        QStringLiteral("text <STX><STX>000000000001100<FS>1250<FS><FS>+0<FS>978<FS>"),
        QStringLiteral("request sale (01), receipt flag 1, amount 1250, currency 978"),
        QStringLiteral("POS->ECR <ACK>\n  hex  06"),
        QStringLiteral("POS->ECR frame status"),
        QStringLiteral("ECR->POS <ACK>\n  hex  06"),
        QStringLiteral("POS->ECR frame final"),
        QStringLiteral("ODOBRENO"),
    };
    qsizetype from = 0;
    for (const QString& w : wanted) {
        const qsizetype at = log.indexOf(w, from);
        EXPECT_GE(at, 0) << w.toStdString() << "\n" << log.toStdString();
        if (at >= 0) {
            // The search goes on from the match itself, so the texts must appear in this order but
            // two of them may lie in the same entry. A missing text leaves the position alone, and
            // the remaining ones are still checked.
            from = at;
        }
    }
}

TEST(TerminalSim, MalformedRequestIsAcknowledgedAndRejected)
{
    QByteArray shortPayload = requestPayload("01", "1250");
    shortPayload.chop(1); // 19 fields
    // The frames carry right check bytes, so they are acknowledged; the content is what fails. In
    // turn: 19 fields, a comma in the amount, the type 05, and a sale that carries a sale number.
    const QByteArray cases[] = {frameOf(shortPayload), request("01", "12,50"), request("05", "0"),
                                request("01", "1250", '1', "000001")};
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    for (const QByteArray& frame : cases) {
        Link link;
        ASSERT_TRUE(link.openAndSend(terminal.port(), frame));
        const Message m = link.conclude();
        EXPECT_EQ(m.id(), "22");
        EXPECT_EQ(m.shortText().trimmed(), "NAPACNA ZAHTEVA");
    }
}

TEST(TerminalSim, DeclineErrorAndPrintErrorModes)
{
    struct Case
    {
        const char* mode;
        QByteArray frame;
        QByteArray id;
        QByteArray text;
        const char* result;
    };
    // A mode touches only the requests it applies to: print-error leaves a sale approved, and
    // decline leaves the link test at TEST OK.
    const Case cases[] = {
        {"decline", request("01", "1250"), "10", "ZAVRNJENO", "sale amount=1250 result=declined"},
        {"error", request("01", "1250"), "22", "PREKINJENO", "sale amount=1250 result=error"},
        {"print-error", request("97", "0", '1', {}, "1X\r1\r1\r\xff"), "22", "NAPAKA TISKALNIKA",
         "print result=print-error"},
        {"print-error", request("01", "990"), "10", "ODOBRENO", "sale amount=990 result=approved"},
        {"decline", request("00", "0"), "10", "TEST OK", "test result=ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Terminal terminal({QStringLiteral("--mode"), QString::fromLatin1(c.mode)});
        ASSERT_TRUE(terminal.start());
        Link link;
        ASSERT_TRUE(link.openAndSend(terminal.port(), c.frame));
        const Message m = link.conclude();
        EXPECT_TRUE(m.checkOk);
        EXPECT_EQ(m.id(), c.id);
        // The text sits in different places: field 20 of a final message, field 0 from position 8
        // of an error message.
        EXPECT_EQ(m.id() == "10" ? m.display() : m.shortText().trimmed(), c.text);
        // In the whole frame the type is at 12, behind two STX and the ten zeros. The approval
        // flag is checked for sales only.
        if (c.id == "10" && c.frame.mid(12, 2) == "01") {
            EXPECT_EQ(m.field(0).mid(12, 2), QByteArray(c.text == "ODOBRENO" ? "01" : "00"));
        }
        EXPECT_TRUE(terminal.waitForOutput(QString::fromLatin1(c.result)));
    }
}

TEST(TerminalSim, BadCheckModeSendsEveryMessageWithAWrongCheckByte)
{
    Terminal terminal({QStringLiteral("--mode"), QStringLiteral("bad-check")});
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
    QList<Message> statuses;
    const Message final = link.conclude(&statuses);
    // conclude() acknowledges messages without looking at their check bytes, so the exchange runs
    // to its end although the three messages are wrong.
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_FALSE(statuses.at(0).checkOk);
    EXPECT_FALSE(statuses.at(1).checkOk);
    EXPECT_FALSE(final.checkOk);
    EXPECT_EQ(final.display(), "ODOBRENO"); // the content itself is sound

    // A NAK brings the same wrong frame again.
    Link again;
    ASSERT_TRUE(again.openAndSend(terminal.port(), sale1250Frame()));
    const QByteArray first = again.next();
    again.send(QByteArray(1, NAK));
    EXPECT_EQ(again.next(), first);
}

TEST(TerminalSim, SilentAndRefusingModes)
{
    struct Case
    {
        const char* mode;
        QList<QByteArray> replies; // to four sends of the same request
    };
    const QByteArray ack(1, ACK);
    const QByteArray nak(1, NAK);
    const Case cases[] = {
        {"no-answer", {{}, {}, {}, {}}}, {"no-answer:1", {{}, ack}}, {"nak", {nak, nak, nak, nak}},
        {"nak:3", {nak, nak, nak, ack}}, {"ack-only", {ack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Terminal terminal({QStringLiteral("--mode"), QString::fromLatin1(c.mode)});
        ASSERT_TRUE(terminal.start());
        Link link;
        ASSERT_TRUE(link.open(terminal.port()));
        for (const QByteArray& reply : c.replies) {
            link.send(linkTestFrame());
            // Silence is waited for briefly, an expected reply as long as it takes.
            EXPECT_EQ(link.next(reply.isEmpty() ? 400 : 3000), reply);
        }
        if (c.replies.last() == ack) {
            if (QByteArray(c.mode) == "ack-only") {
                EXPECT_TRUE(link.next(600).isEmpty()); // nothing follows the acknowledgement
            } else {
                // The link test has no card steps, so the final message follows the ACK directly,
                // without status messages.
                EXPECT_EQ(readMessage(link.next()).id(), "10");
            }
        }
        EXPECT_EQ(link.socket().state(), QAbstractSocket::ConnectedState);
    }
}

TEST(TerminalSim, DropAndResetModesEndTheLinkAfterTheAcknowledgement)
{
    const struct
    {
        const char* mode;
        QAbstractSocket::SocketError error;
    } cases[] = {
        {"drop", QAbstractSocket::RemoteHostClosedError},
        {"reset", QAbstractSocket::RemoteHostClosedError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Terminal terminal({QStringLiteral("--mode"), QString::fromLatin1(c.mode)});
        ASSERT_TRUE(terminal.start());
        Link link;
        ASSERT_TRUE(link.open(terminal.port()));
        link.send(sale1250Frame());
        EXPECT_EQ(link.next(), QByteArray(1, ACK));
        EXPECT_TRUE(link.waitClosed());
        // Qt reports an orderly close and a reset by the other side with the same error, so the
        // output line below is what tells the two modes apart.
        EXPECT_EQ(link.socket().error(), c.error);
        EXPECT_TRUE(terminal.waitForOutput(QStringLiteral("sale result=") + QLatin1String(c.mode)));
    }
}

TEST(TerminalSim, ModeFileChangesTheAnswerAtRunTime)
{
    // Goes through three changes: to decline, to an unknown name that must keep decline, and back
    // to approve when the file is removed. Waiting for each report keeps a sale from reaching the
    // terminal while the old mode still holds.
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    terminal.setMode(QStringLiteral("decline"));
    ASSERT_TRUE(terminal.waitForOutput(QStringLiteral("mode decline")));
    EXPECT_EQ(sale(terminal, "500").display(), "ZAVRNJENO");
    terminal.setMode(QStringLiteral("nonsense"));
    ASSERT_TRUE(terminal.waitForOutput(QStringLiteral("unknown mode \"nonsense\", kept decline")));
    terminal.clearMode();
    ASSERT_TRUE(terminal.waitForOutput(QStringLiteral("mode approve")));
    EXPECT_EQ(sale(terminal, "500").display(), "ODOBRENO");
}

TEST(TerminalSim, ReadyLineNamesPortAndLog)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.start());
    EXPECT_TRUE(terminal.peer().readyLine().startsWith(
        QStringLiteral("terminal-sim listening 127.0.0.1:%1 log=").arg(terminal.port())));
    // The path before the file name lies in a temporary directory, so only the beginning and the
    // end of the line are compared.
    EXPECT_TRUE(terminal.peer().readyLine().endsWith(QStringLiteral("terminal.log")));
}

TEST(TerminalSim, BadCheckCountSpoilsOnlyTheFirstCopiesOfEachMessage)
{
    Terminal terminal({QStringLiteral("--mode"), QStringLiteral("bad-check:1")});
    ASSERT_TRUE(terminal.start());
    Link link;
    ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
    // Three messages: two statuses and the final one. The spoiling is counted per message, so each
    // comes wrong once and right after the NAK. The ACK is needed to move on to the next message.
    for (int message = 0; message < 3; ++message) {
        SCOPED_TRACE(message);
        const Message bad = readMessage(link.next());
        EXPECT_FALSE(bad.checkOk);
        link.send(QByteArray(1, NAK));
        const Message good = readMessage(link.next());
        EXPECT_TRUE(good.checkOk);
        EXPECT_EQ(good.fields, bad.fields); // the same message, now with its right check byte
        link.send(QByteArray(1, ACK));
    }
    EXPECT_TRUE(terminal.waitForOutput(QStringLiteral("sale amount=1250 result=approved")));
}

TEST(TerminalSim, NoAcceptLeavesConnectionsNeitherMadeNorRefused)
{
    Terminal terminal({QStringLiteral("--mode"), QStringLiteral("no-accept")});
    ASSERT_TRUE(terminal.start());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, terminal.port());
    testloop::runUntil([] { return false; }, 500);
    // Still connecting after half a second: an accepted connection would be in the connected
    // state, a refused one in the unconnected state.
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectingState);
    socket.abort();

    // Leaving the mode takes connections again on the same port.
    terminal.setMode(QStringLiteral("approve"));
    ASSERT_TRUE(terminal.waitForOutput(QStringLiteral("mode approve")));
    EXPECT_EQ(sale(terminal, "1250").display(), "ODOBRENO");
}

TEST(TerminalSim, WrongTypeAnswersASaleWithTheFinalMessageOfAVoid)
{
    Terminal terminal({QStringLiteral("--mode"), QStringLiteral("wrong-type")});
    ASSERT_TRUE(terminal.start());
    const Message m = sale(terminal, "1250");
    // Check byte, approval flag and amount are as for the sale; only the type "10" at position 10
    // gives the message away as belonging to a void.
    EXPECT_TRUE(m.checkOk);
    EXPECT_EQ(m.field(0).mid(10, 2), "10");
    EXPECT_EQ(m.field(0).mid(12, 2), "01");
    EXPECT_EQ(m.field(1), "1250");
}

TEST(TerminalSim, FullCardDataCarriesTheWholeNumberAndAPinBlock)
{
    for (const char* kind : {"masked", "full"}) {
        SCOPED_TRACE(kind);
        Terminal terminal({QStringLiteral("--card-data"), QString::fromLatin1(kind)});
        ASSERT_TRUE(terminal.start());
        const Message m = sale(terminal, "1250");
        const bool full = QByteArray(kind) == "full";
        // Masking keeps the first six and the last four digits, with six stars between them, so
        // the length stays 16. The PIN block in field 32 is filled only for the full data.
        EXPECT_EQ(m.field(6), full ? "5413330089010019" : "541333******0019");
        EXPECT_EQ(m.field(32), full ? "1234ABCD5678EF90" : "");
    }
}

TEST(TerminalSim, SegmentsJoinOrSplitTheWrites)
{
    for (const char* kind : {"joined", "split"}) {
        SCOPED_TRACE(kind);
        Terminal terminal({QStringLiteral("--segments"), QString::fromLatin1(kind)});
        ASSERT_TRUE(terminal.start());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, terminal.port());
        ASSERT_TRUE(
            testloop::runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        QList<QByteArray> reads;
        // Link would merge the deliveries into one buffer. Here each read is kept as its own
        // entry, because the test is about where one delivery ends and the next begins.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [&] { reads << socket.readAll(); });
        socket.write(sale1250Frame());
        ASSERT_TRUE(testloop::runUntil(
            [&] { return reads.join().count(ETX) >= 1 && reads.join().size() > 5; }, 3000));
        // The condition above is met at the first ETX, and the check byte may still be on its way.
        // The pause of 150 ms stays below the 300 ms after which the unacknowledged message would
        // be sent again.
        testloop::runUntil([] { return false; }, 150);
        if (QByteArray(kind) == "joined") {
            // The ACK and the whole first message in one delivery.
            ASSERT_FALSE(reads.isEmpty());
            EXPECT_EQ(reads.first().left(3), QByteArray(1, ACK) + QByteArray(2, STX));
            EXPECT_TRUE(readMessage(reads.first().mid(1)).checkOk);
        } else {
            // The ACK, then the message in two parts: its end arrives in a later delivery than
            // its start (a busy reader may still find the ACK and the start in one).
            const QByteArray all = reads.join();
            const qsizetype end = all.indexOf(ETX);
            ASSERT_GT(end, 1);
            EXPECT_EQ(all.at(0), ACK);
            // Byte 0 is the ACK, so the frame runs from index 1 to the check byte at end + 1,
            // which is end + 1 bytes.
            EXPECT_TRUE(readMessage(all.mid(1, end + 1)).checkOk);
            qsizetype offset = 0;
            qsizetype startRead = -1;
            qsizetype endRead = -1;
            for (qsizetype i = 0; i < reads.size(); ++i) {
                const qsizetype next = offset + reads.at(i).size();
                // Finds the reads that hold byte 1, the first STX, and byte end, the ETX. With
                // reads of 1, 30 and 20 bytes and ETX at 49, the running totals are 1, 31 and 51,
                // so the start is in read 1 and the end in read 2. If the ACK came together with
                // the start, the reads would be 0 and 1, which passes as well.
                if (startRead < 0 && next > 1) {
                    startRead = i;
                }
                if (endRead < 0 && next > end) {
                    endRead = i;
                }
                offset = next;
            }
            EXPECT_LT(startRead, endRead);
        }
    }
}

namespace {

// The hostile modes, each seen from the register's end of the link after the ACK.
TEST(TerminalSim, HostileModesNeverComeToAnEnd)
{
    {
        SCOPED_TRACE("bad-check-endless");
        Terminal terminal({QStringLiteral("--mode"), QStringLiteral("bad-check-endless")});
        ASSERT_TRUE(terminal.start());
        Link link;
        ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
        const QByteArray first = link.next();
        EXPECT_FALSE(readMessage(first).checkOk);
        // Far past the three resends of the other modes, every NAK brings the same wrong frame.
        for (int nak = 1; nak <= 20; ++nak) {
            link.send(QByteArray(1, NAK));
            ASSERT_EQ(link.next(), first) << "after NAK " << nak;
        }
    }
    {
        SCOPED_TRACE("endless-frame");
        Terminal terminal({QStringLiteral("--mode"), QStringLiteral("endless-frame")});
        ASSERT_TRUE(terminal.start());
        Link link;
        ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
        // Nothing but the start of a frame and bytes behind it, for far longer than any message.
        QByteArray in;
        // next() waits for a frame end and would return nothing here, so the raw bytes are
        // collected. Reading them all the time keeps the connection from filling up, and 4 MiB
        // have to arrive within ten seconds.
        ASSERT_TRUE(testloop::runUntil(
            [&] {
                in += link.takeAll();
                return in.size() > 4 * 1024 * 1024;
            },
            10000));
        EXPECT_TRUE(in.startsWith(QByteArray(2, STX) + "20010100"));
        EXPECT_FALSE(in.contains(ETX));
        // The terminal does not end this stream by itself. It is cut off from this side, and after
        // that the log and the result line are awaited.
        link.socket().abort();
        EXPECT_TRUE(testloop::runUntil([&] {
            return terminal.log().contains(QLatin1String("of the frame without end sent"));
        }));
        EXPECT_TRUE(terminal.waitForOutput(QStringLiteral("sale result=endless-frame")));
    }
    {
        SCOPED_TRACE("stray:50");
        Terminal terminal({QStringLiteral("--mode"), QStringLiteral("stray:50")});
        ASSERT_TRUE(terminal.start());
        Link link;
        ASSERT_TRUE(link.openAndSend(terminal.port(), sale1250Frame()));
        // A noise byte, a well-formed message of another identifier, an ACK for nothing; again.
        for (int round = 0; round < 2; ++round) {
            // "#" is not STX, so take() returns it as an item of its own and the frame behind it
            // is still found.
            EXPECT_EQ(link.next(), QByteArray("#"));
            const Message other = readMessage(link.next());
            EXPECT_TRUE(other.checkOk);
            EXPECT_EQ(other.id(), "99");
            // Answers the message with identifier 99. The ACK expected next is the terminal's
            // stray one and closes the round before the noise byte comes again.
            link.send(QByteArray(1, ACK));
            EXPECT_EQ(link.next(), QByteArray(1, ACK));
        }
        EXPECT_TRUE(terminal.waitForOutput(QStringLiteral("sale result=stray:50")));
    }
}

} // namespace
