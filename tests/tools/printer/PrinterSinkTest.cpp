/*
 * Drives the printer-sink program over local TCP connections and checks what it prints and stores
 * for the bytes it is sent. Sink ties one peer to a temporary directory: print() delivers a job,
 * summary() waits for that job's line in the peer's output, and file() and decoded() read the
 * stored job back. The reads do not wait, so the tests let the job's output line appear first. The
 * peer's mode comes from the command line or from a file that setMode() writes, and a test waits
 * for the mode to be reported before it connects.
 */
#include "support/EventLoop.h"
#include "support/PeerProcess.h"
#include "support/TempDataDir.h"

#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Blanks only group the digits for the reader and are removed before decoding: "1b7412 9f" becomes
// the four bytes 1B 74 12 9F. The digits must therefore add up to whole bytes over the entire
// string.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A sink on a free port writing into its own directory.
class Sink
{
public:
    // Only builds the peer; start() must succeed before port() or print() is used. The extra
    // arguments follow --out, so a test can add --charset or --mode without repeating the
    // directory.
    explicit Sink(QStringList args = {})
    {
        m_peer = std::make_unique<PeerProcess>(QStringLiteral("printer-sink"),
                                               QStringList{QStringLiteral("--out"), m_dir.path()} +
                                                   args);
    }

    bool start() { return m_peer->start(); }
    quint16 port() const { return m_peer->port(); }
    QString dir() const { return m_dir.path(); }
    PeerProcess& peer() { return *m_peer; }

    // Searching does not use the output up, so a text that has already been printed still matches
    // and summary() can be asked twice for the same job.
    bool waitForOutput(const QString& text, int timeoutMs = 5000)
    {
        return testloop::runUntil([&] { return m_peer->output().contains(text); }, timeoutMs);
    }

    // Sends one job the way the register does: connect, write everything, close.
    bool print(const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port());
        // The socket needs a running event loop to make progress, so the state is polled through
        // runUntil() and a connection that does not come up in time gives false.
        if (!testloop::runUntil(
                [&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
            return false;
        }
        socket.write(bytes);
        // write() only queues the bytes. Zero bytes left means they were handed to the operating
        // system, not that the sink has read them, so callers still wait for summary().
        if (!testloop::runUntil([&] { return socket.bytesToWrite() == 0; })) {
            return false;
        }
        socket.disconnectFromHost();
        return testloop::runUntil(
            [&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }

    // The summary line of job n, once the sink has printed it.
    QString summary(int n)
    {
        // The number is padded to four digits, so job 1 is searched as "job 0001 ". The closing
        // blank ends the number, and an empty string is returned when the line does not come in
        // time.
        const QString tag = QStringLiteral("job %1 ").arg(n, 4, 10, QLatin1Char('0'));
        if (!waitForOutput(tag)) {
            return QString();
        }
        for (const QString& line : m_peer->output().split(QLatin1Char('\n'))) {
            if (line.startsWith(tag)) {
                return line;
            }
        }
        return QString();
    }

    // A file that is missing or cannot be opened gives the same empty array as an empty file, so
    // comparing with the expected bytes also proves that the job was stored.
    QByteArray file(const QString& name) const
    {
        QFile f(m_dir.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The decoding of job n without its head lines.
    QString decoded(int n) const
    {
        const QString text =
            QString::fromUtf8(file(QStringLiteral("job-%1.txt").arg(n, 4, 10, QLatin1Char('0'))));
        // The head ends at the first line of dashes, and the 5 skips the four dashes and their
        // newline. With "head\n----\nabc" the marker is at 5 and the body starts at 10, giving
        // "abc". Without a marker the result is empty.
        const qsizetype body = text.indexOf(QLatin1String("----\n"));
        return body < 0 ? QString() : text.mid(body + 5);
    }

    // Replaces the whole content of the mode file; the data is written out when f closes at the
    // end of the function. A failed ASSERT leaves only this helper, not the calling test, and it
    // requires the void return type.
    void setMode(const QString& mode)
    {
        QFile f(m_dir.file(QStringLiteral("mode")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mode.toUtf8());
    }

private:
    // Declared before m_peer so that the path exists when the peer is built, and so that the peer
    // is destroyed before the directory it writes into.
    TempDataDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
};

// 22 letters and two blanks, in the same order as the byte rows of the first test: 24 bytes in the
// single-byte code pages, 46 in UTF-8. The order must stay in step with those rows.
const QString kLetters = QStringLiteral("čšžČŠŽ ąęłńóśźż ĄĘŁŃÓŚŹŻ");

} // namespace

TEST(PrinterSink, DecodesSloveneAndPolishLettersInEachCharacterSet)
{
    // The bytes a printer set to each code page receives for the same letters.
    const struct
    {
        const char* charset;
        const char* bytes;
    } cases[] = {
        {"utf-8", "c48d c5a1 c5be c48c c5a0 c5bd 20 c485 c499 c582 c584 c3b3 c59b c5ba c5bc 20"
                  "c484 c498 c581 c583 c393 c59a c5b9 c5bb"},
        {"windows-1250", "e8 9a 9e c8 8a 8e 20 b9 ea b3 f1 f3 9c 9f bf 20 a5 ca a3 d1 d3 8c 8f af"},
        {"cp852", "9f e7 a7 ac e6 a6 20 a5 a9 88 e4 a2 98 ab be 20 a4 a8 9d e3 e0 97 8d bd"},
        {"iso8859-2", "e8 b9 be c8 a9 ae 20 b1 ea b3 f1 f3 b6 bc bf 20 a1 ca a3 d1 d3 a6 ac af"},
    };
    // A new sink per character set means that the job is number 1 each time. The sets give the
    // same byte different letters, for example 9F is č in cp852 but ź in windows-1250, so decoding
    // with a neighbouring table would show up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        Sink sink({QStringLiteral("--charset"), QString::fromLatin1(c.charset)});
        ASSERT_TRUE(sink.start()) << sink.peer().errorText().toStdString();
        const QByteArray job = hex("1b40") + hex(c.bytes) + hex("0a");
        ASSERT_TRUE(sink.print(job));
        const QString line = sink.summary(1);
        EXPECT_TRUE(line.contains(QStringLiteral("charset=") + QLatin1String(c.charset)))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("lines=1"))) << line.toStdString();
        EXPECT_EQ(sink.decoded(1), QStringLiteral("{init}") + kLetters + QLatin1Char('\n'));
        // The .bin file must hold the received bytes unchanged, whatever the decoding made of
        // them.
        EXPECT_EQ(sink.file(QStringLiteral("job-0001.bin")), job);
    }
}

TEST(PrinterSink, ShowsBytesTheCharacterSetCannotPrint)
{
    // A printer without national letters gets plain letters for ČAŠA; an é sent as UTF-8 to a
    // code-page printer prints as two wrong characters, which the decoding must not hide.
    const struct
    {
        const char* charset;
        const char* bytes;
        const char* text;
    } cases[] = {
        {"generic", "43 41 53 41 c3 a9", "CASA\\xC3\\xA9"},
        {"cp852", "ac 41 e6 41 c3 a9", "ČAŠA├ę"},
        {"iso8859-2", "c8 41 a9 41 80", "ČAŠA\\x80"},
        {"windows-1250", "c8 41 8a 41 81", "ČAŠA\\x81"},
        {"utf-8", "c4 8c 41 c5 a0 41 c5", "ČAŠA\\xC5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        Sink sink({QStringLiteral("--charset"), QString::fromLatin1(c.charset)});
        ASSERT_TRUE(sink.start());
        ASSERT_TRUE(sink.print(hex(c.bytes)));
        ASSERT_FALSE(sink.summary(1).isEmpty());
        EXPECT_EQ(sink.decoded(1), QString::fromUtf8(c.text));
    }
}

TEST(PrinterSink, CodeTableCommandSwitchesTheCharacterSet)
{
    Sink sink; // starts in UTF-8
    ASSERT_TRUE(sink.start());
    // The byte after 1B 74 picks the table: 12 hex is 18 for cp852, 2D is 45 for windows-1250, 27
    // is 39 for iso8859-2. 63 hex is 99, which the sink does not know; it must report the number
    // and still decode the A behind it.
    ASSERT_TRUE(
        sink.print(hex("1b7412 9f e7 a7 0a 1b742d e8 9a 9e 0a 1b7427 e8 b9 be 0a 1b7463 41")));
    ASSERT_FALSE(sink.summary(1).isEmpty());
    EXPECT_EQ(sink.decoded(1), QStringLiteral("{charset cp852}čšž\n{charset windows-1250}čšž\n"
                                              "{charset iso8859-2}čšž\n{code table 99 unknown}A"));
}

TEST(PrinterSink, DecodesAWholeReceiptJob)
{
    Sink sink({QStringLiteral("--charset"), QStringLiteral("cp852")});
    ASSERT_TRUE(sink.start());
    QByteArray job;
    job += hex("1b40 1b3318");                               // initialise, spacing 24
    job += hex("1b2110 20202020 1b4501 6162 1b4500 1b2100"); // big bold right-aligned "ab"
    // The decoding writes commands in braces, so braces in the printed text are doubled there: {x}
    // is expected as {{x}}.
    job += hex("1b2101") + "small {x}" + hex("0a 1b2100");   // small text with braces
    // After 1D 28 6B come two length bytes, low byte first, counting what follows. For the data
    // command 06 00 covers 31 50 30 and the three characters "123"; a wrong count would make the
    // sink take following commands as data.
    job += hex("1b6131 1d286b0400314132 00 1d286b03003143 05 1d286b0300314531"
               "1d286b0600315030 313233 1d286b0300315130 1b6130"); // QR "123", size 5, centred
    // Code 128 in three parts of 22 digits: 41, 42, 43 before 20 digits of the value each.
    const QByteArray digits = "012345678901234567890123456789012345678901234567890123456789";
    job += hex("1b6130 0a 1d4800 1d681e");
    for (int part = 0; part < 3; ++part) {
        const QByteArray text = "4" + QByteArray::number(part + 1) + digits.mid(part * 20, 20);
        QByteArray data = "{C";
        for (int i = 0; i < text.size(); i += 2) {
            // Set C packs two digits into one byte holding their value: "41" becomes the byte 41,
            // "01" the byte 1. The 22 digits give 11 bytes, and with "{C" in front the length byte
            // is 13.
            data += static_cast<char>(text.mid(i, 2).toInt());
        }
        job += hex("1d6b49") + static_cast<char>(data.size()) + data;
    }
    job += hex("1b6130");
    job += hex("1b6130 0a 1f1c0501 03 00 313233 1b6130"); // the second QR command
    job += hex("1b6130") + "Unknown" + hex("1b6130 0a");
    job += hex("1b4a64 1b7a");         // feed, a command it lacks
    job += hex("1d564200 1b700019ff"); // cut, drawer

    ASSERT_TRUE(sink.print(job));
    const QString line = sink.summary(1);
    // The four lines are the four 0A bytes of the job, after the small text and after three of the
    // align commands. The unknown command is 1B 7A. Changing the job above means changing these
    // counts and the decoding below together.
    const QString expected = QStringLiteral("status=complete bytes=%1 charset=cp852 lines=4 cuts=1 "
                                            "drawer=1 qr=2 barcodes=3 unknown=1")
                                 .arg(job.size());
    EXPECT_TRUE(line.contains(expected)) << line.toStdString();
    EXPECT_EQ(sink.file(QStringLiteral("job-0001.bin")), job);
    EXPECT_EQ(
        sink.decoded(1),
        QStringLiteral(
            "{init}{line spacing 24}{font double-height}    {bold on}ab{bold off}{font normal}"
            "{font small}small {{x}}\n{font normal}"
            "{align center}{qr model 2}{qr size 5}{qr error correction M}{qr data \"123\"}"
            "{qr print}{align left}"
            "{align left}\n{barcode text none}{barcode height 30}"
            "{barcode code128 set C \"4101234567890123456789\"}"
            "{barcode code128 set C \"4201234567890123456789\"}"
            "{barcode code128 set C \"4301234567890123456789\"}{align left}"
            "{align left}\n{qr 1F1C \"123\"}{align left}"
            "{align left}Unknown{align left}\n"
            "{feed 100 dots}{unknown ESC 0x7A}{cut partial feed 0}"
            "{drawer pin 2 on 50 ms off 510 ms}"));
}

// Both jobs are 7 bytes long (2 + 5 for the commands, 6 + 1 for the text), so the size alone
// cannot tell them apart; the drawer count and the decodings do. The blank after "bytes=7" keeps
// 70 or 71 from matching. In the drawer command 19 hex is 25 and FF is 255, shown doubled as 50
// and 510 ms.
TEST(PrinterSink, EachConnectionIsOneJob)
{
    Sink sink;
    ASSERT_TRUE(sink.start());
    ASSERT_TRUE(sink.print(hex("1b40 1b700019ff")));
    ASSERT_TRUE(sink.print("second\n"));
    EXPECT_TRUE(sink.summary(1).contains(QStringLiteral("bytes=7 ")));
    EXPECT_TRUE(sink.summary(1).contains(QStringLiteral("drawer=1")));
    EXPECT_TRUE(sink.summary(2).contains(QStringLiteral("bytes=7 ")));
    EXPECT_EQ(sink.decoded(1), QStringLiteral("{init}{drawer pin 2 on 50 ms off 510 ms}"));
    EXPECT_EQ(sink.decoded(2), QStringLiteral("second\n"));
}

TEST(PrinterSink, RestartOnTheSameDirectoryKeepsEarlierJobs)
{
    // Sink always makes its own directory, so this test builds the peers directly and keeps one
    // directory outside the inner block. The first peer is gone before the second starts, and the
    // second must go on at 0002 instead of writing over job 0001.
    TempDataDir dir;
    {
        PeerProcess first(QStringLiteral("printer-sink"), {QStringLiteral("--out"), dir.path()});
        ASSERT_TRUE(first.start());
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, first.port());
        ASSERT_TRUE(
            testloop::runUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
        s.write("one");
        s.disconnectFromHost();
        ASSERT_TRUE(testloop::runUntil([&] { return first.output().contains("job 0001 "); }));
    }
    PeerProcess second(QStringLiteral("printer-sink"), {QStringLiteral("--out"), dir.path()});
    ASSERT_TRUE(second.start());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, second.port());
    ASSERT_TRUE(testloop::runUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.write("two");
    s.disconnectFromHost();
    ASSERT_TRUE(testloop::runUntil([&] { return second.output().contains("job 0002 "); }));
    QFile one(dir.file(QStringLiteral("job-0001.bin")));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), QByteArray("one"));
}

TEST(PrinterSink, ReadyLineNamesPortAndDirectory)
{
    Sink sink;
    ASSERT_TRUE(sink.start());
    EXPECT_EQ(sink.peer().readyLine(), QStringLiteral("printer-sink listening 127.0.0.1:%1 out=%2")
                                           .arg(sink.port())
                                           .arg(sink.dir()));
}

TEST(PrinterSink, RefusesConnectionsWhileInRefuseMode)
{
    Sink sink({QStringLiteral("--mode"), QStringLiteral("refuse")});
    ASSERT_TRUE(sink.start());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sink.port());
    ASSERT_TRUE(
        testloop::runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // The unconnected state alone would also fit a connection that was accepted and closed; the
    // error code proves the refusal.
    EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);

    // Back to normal at run time: the same port takes jobs again.
    sink.setMode(QStringLiteral("normal"));
    ASSERT_TRUE(sink.waitForOutput(QStringLiteral("mode normal")));
    ASSERT_TRUE(sink.print("ok\n"));
    // The refused attempt got no job number, so the first job taken is still number 1.
    EXPECT_TRUE(sink.summary(1).contains(QStringLiteral("status=complete")));

    sink.setMode(QStringLiteral("refuse"));
    ASSERT_TRUE(sink.waitForOutput(QStringLiteral("mode refuse")));
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, sink.port());
    ASSERT_TRUE(
        testloop::runUntil([&] { return again.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(again.error(), QAbstractSocket::ConnectionRefusedError);
}

TEST(PrinterSink, ClosesEarlyAfterTheSetNumberOfBytes)
{
    Sink sink;
    ASSERT_TRUE(sink.start());
    sink.setMode(QStringLiteral("close-early:5"));
    ASSERT_TRUE(sink.waitForOutput(QStringLiteral("mode close-early:5")));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sink.port());
    ASSERT_TRUE(
        testloop::runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write("0123456789abcdefghij");
    // The printer, not the sender, ends the connection.
    EXPECT_TRUE(
        testloop::runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(sink.summary(1).contains(QStringLiteral("status=closed-early bytes=5 ")));
    EXPECT_EQ(sink.file(QStringLiteral("job-0001.bin")), QByteArray("01234"));
}

TEST(PrinterSink, CloseEarlyWithoutCountClosesOnAccept)
{
    Sink sink({QStringLiteral("--mode"), QStringLiteral("close-early")});
    ASSERT_TRUE(sink.start());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sink.port());
    EXPECT_TRUE(
        testloop::runUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // The client has sent nothing, and the summary line shows that the connection was accepted and
    // then closed by the sink.
    EXPECT_TRUE(sink.summary(1).contains(QStringLiteral("status=closed-early bytes=0 ")));
}

TEST(PrinterSink, StalledPrinterTakesNoBytesAndKeepsTheConnection)
{
    Sink sink({QStringLiteral("--mode"), QStringLiteral("stall")});
    ASSERT_TRUE(sink.start());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sink.port());
    ASSERT_TRUE(
        testloop::runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // A stalled job is reported while its connection is still open, unlike the complete jobs
    // above, which are reported after the sender closed.
    ASSERT_TRUE(sink.summary(1).contains(QStringLiteral("status=stalled")));
    // More than the kernel buffers of both ends can hold: the rest stays with the sender.
    const QByteArray big(64 * 1024 * 1024, 'x');
    socket.write(big);
    // A condition that never holds turns runUntil() into a pause of one second with the event loop
    // running, so the socket can send as much as the other side takes.
    testloop::runUntil([] { return false; }, 1000);
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_GT(socket.bytesToWrite(), 0);
    // disconnectFromHost() would first try to send the bytes still waiting, which this sink does
    // not read; abort() drops them at once.
    socket.abort();
}

TEST(PrinterSink, UnknownModeInTheFileIsReportedAndIgnored)
{
    Sink sink;
    ASSERT_TRUE(sink.start());
    sink.setMode(QStringLiteral("explode"));
    // The message names the mode that stays in force, and the job that follows proves that the
    // sink still works in it.
    ASSERT_TRUE(sink.waitForOutput(QStringLiteral("unknown mode \"explode\", kept normal")));
    ASSERT_TRUE(sink.print("still\n"));
    EXPECT_TRUE(sink.summary(1).contains(QStringLiteral("status=complete")));
}
