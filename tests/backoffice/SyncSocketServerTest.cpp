/*
 * Exercises the transfer server over real loopback sockets: how bytes are cut into JSON objects,
 * where replies go, and the limits on time, size and number of connections. A test starts the
 * server on a free port, writes raw bytes from client sockets and reads the outcome from the
 * server's two events, one for a whole object and one for an error. The loop has to be turned
 * between steps for bytes and events to move, which is what the many short `runUntil` calls do.
 * Time limits are tested with a fake clock, and memory use with the server in a child process.
 */
#include "backoffice/SyncSocket/SyncSocketServer.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/PeakMemory.h"
#include "support/TempDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QStringList kSocketEvents = {"socketDataReceived", "socketDataError"};
// When this variable is set, the flood test acts as the server process instead of starting one.
const char* const kFloodChildVar = "ZELVIK_TEST_FLOOD_CHILD";

// Counts the entries of the process's descriptor folder under /proc. `QDir::System` is needed
// because a socket's entry is a link to a name that does not exist as a file, and Qt lists such
// broken links only with that flag. A process that is gone gives 0.
qsizetype openDescriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid))
        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
        .size();
}

class SyncSocketServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        SyncSocketServer::_init();
    }
    void TearDown() override
    {
        // The server stops first and the loop then works off what is still pending, so nothing of
        // it is left when the data folder goes.
        SyncSocketServer::_stopServer();
        testloop::runUntilIdle();
        m_dir.reset();
    }

    // Port 0 lets the system pick a free port, so tests do not collide; the real number is read
    // back afterwards. Calling this again restarts the server, which is how a test makes it take
    // up changed settings.
    quint16 start()
    {
        EXPECT_TRUE(SyncSocketServer::_startServer(0));
        return SyncSocketServer::serverPort();
    }

    // Returns once the handshake is done. The server may take the connection up only in a later
    // loop turn, so its side is not settled yet.
    std::unique_ptr<QTcpSocket> client(quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(testloop::runUntil(
            [&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000));
        return socket;
    }

    // Flushing hands the bytes to the system at once. Without it, pieces written one after the
    // other could leave the socket's buffer as one.
    static void write(QTcpSocket& socket, const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }

    // Waits until `n` events have come (or the time is up); the events.
    static QList<CustomEvent> waitEvents(EventRecorder& rec, int n)
    {
        testloop::runUntil([&] { return rec.events().size() >= n; }, 5000);
        // Anything more that was on its way.
        testloop::runUntil([] { return false; }, 50);
        return rec.events();
    }

    // Sends the writes on a new connection, a pause after each, and names the `n` events they
    // bring: "ok:<value of a>" or "error".
    QStringList eventsOfWrites(EventRecorder& rec, quint16 port, const QList<QByteArray>& writes,
                               int pauseMs, int n)
    {
        auto socket = client(port);
        for (const QByteArray& w : writes) {
            write(*socket, w);
            // The pause lets the server read each piece by itself; otherwise pieces could arrive
            // joined and the case would no longer test the cut.
            testloop::runUntil([] { return false; }, pauseMs);
        }
        QStringList got;
        for (const CustomEvent& e : waitEvents(rec, n)) {
            got << (e.type() == "socketDataReceived"
                        ? "ok:" + e.params().value("data").toMap().value("a").toString()
                        : QStringLiteral("error"));
        }
        return got;
    }

    std::unique_ptr<TempDataDir> m_dir;
};

TEST_F(SyncSocketServerTest, MessagesAreFramedByCompleteObjects)
{
    struct Case
    {
        const char* name;
        QList<QByteArray> writes;
        QStringList expected; // "ok:<value of a>" or "error"
    };
    // A brace inside a string must not end the object: in the second case the "}" is the value of
    // "c". In the last one the escaped quote keeps the string open, so the brace after it is still
    // text. Valid JSON that is not an object, such as 42, null or a list, is an error.
    const QList<Case> cases = {
        {"one write", {R"({"a":"ena"})"}, {"ok:ena"}},
        {"two writes, one message", {R"({"a":"dv)", R"(e","b":{"c":"}"}})"}, {"ok:dve"}},
        {"two messages, one write", {R"({"a":"x"} {"a":"y"})"}, {"ok:x", "ok:y"}},
        {"a byte-order mark", {"\xEF\xBB\xBF{\"a\":\"\xC5\xBE\"}"}, {"ok:ž"}},
        {"a bare number", {"42"}, {"error"}},
        {"null", {"null"}, {"error"}},
        {"a list", {"[1,2]"}, {"error"}},
        {"broken inside", {R"({"a":})"}, {"error"}},
        {"an escaped quote", {R"({"a":"q\"}"})"}, {"ok:q\"}"}},
    };
    const quint16 port = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
        EXPECT_EQ(eventsOfWrites(rec, port, c.writes, 30, c.expected.size()), c.expected);
        if (!rec.events().isEmpty() && rec.events().first().type() == "socketDataReceived") {
            EXPECT_EQ(rec.events().first().params().value("remote_address"), "127.0.0.1");
        }
    }
}

TEST_F(SyncSocketServerTest, RepliesGoToTheConnectionThatAsked)
{
    EXPECT_FALSE(SyncSocketServer::isListening());
    SyncSocketServer::_sendData({{"status", 1}}); // nothing to send to: nothing happens
    const quint16 port = start();
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    auto first = client(port);
    auto second = client(port);
    write(*first, R"({"who":"first"})");
    write(*second, R"({"who":"second"})");
    const QList<CustomEvent> events = waitEvents(rec, 2);
    ASSERT_EQ(events.size(), 2);
    for (const CustomEvent& e : events) {
        // The answer names the connection number that came with the event, so it does not matter
        // in which order the two messages were read.
        SyncSocketServer::_sendData(
            {{"status", 1}, {"to", e.params().value("data").toMap().value("who")}},
            e.params().value("connection").toInt());
    }
    ASSERT_TRUE(testloop::runUntil(
        [&] { return first->bytesAvailable() > 0 && second->bytesAvailable() > 0; }, 5000));
    EXPECT_EQ(QJsonDocument::fromJson(first->readAll()).object().value("to"), "first");
    EXPECT_EQ(QJsonDocument::fromJson(second->readAll()).object().value("to"), "second");

    // Without a connection named, the newest one is answered.
    SyncSocketServer::_sendData({{"status", 0}, {"error_code", 1}});
    ASSERT_TRUE(testloop::runUntil([&] { return second->bytesAvailable() > 0; }, 5000));
    // `QJsonObject` keeps its keys sorted, so "error_code" comes before "status" although it was
    // given second.
    EXPECT_EQ(second->readAll(), R"({"error_code":1,"status":0})");
    EXPECT_EQ(first->bytesAvailable(), 0);
}

TEST_F(SyncSocketServerTest, AnIncompleteMessageIsAnErrorAfterFiveSeconds)
{
    FakeClockScope clock;
    const quint16 port = start();
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    auto socket = client(port);
    write(*socket, R"({"a":"never ends)");
    // Real time for the server to read the bytes. The fake clock stands still meanwhile, so none
    // of the five seconds is used up.
    testloop::runUntil([] { return false; }, 100);
    // 4999 ms must still be silent, and the one millisecond added below reaches the limit of 5000
    // exactly.
    clock.advance(4999);
    testloop::runUntilIdle();
    EXPECT_TRUE(rec.events().isEmpty());
    clock.advance(1);
    testloop::runUntilIdle();
    ASSERT_EQ(rec.types(), QStringList{"socketDataError"});
    // The connection goes on: the next message is read on its own.
    write(*socket, R"({"a":"next"})");
    // Two events in all, as the recorder still holds the error. The unfinished text must have been
    // dropped, or this message would be read as part of its open string.
    ASSERT_EQ(waitEvents(rec, 2).size(), 2);
    EXPECT_EQ(rec.events().last().params().value("data").toMap().value("a"), "next");
}

// A hostile sender drips an object's bytes so that no single pause reaches the limit: the five
// seconds still run from the object's first byte, and a new object starts its own five.
TEST_F(SyncSocketServerTest, TheFiveSecondsRunFromAnObjectsFirstByte)
{
    struct Write
    {
        // Counted on the fake clock from the start of the case, not from the write before.
        qint64 atMs;
        QByteArray bytes;
    };
    struct Case
    {
        const char* name;
        QList<Write> writes;
        qint64 errorAtMs;
        int received; // whole objects before the error
    };
    // In the first case no pause is longer than a second, yet the error is due at 5000 because the
    // object began at 0. In the second, the write at 4000 closes the first object and opens the
    // next, whose own time ends at 9000; the byte at 8000 does not extend it.
    const QList<Case> cases = {
        {"a byte a second",
         {{0, "{"}, {1000, "\""}, {2000, "a"}, {3000, "\""}, {4000, ":"}},
         5000,
         0},
        {"a second object begun late",
         {{0, R"({"a":1)"}, {4000, R"(}{"b")"}, {8000, ":"}},
         9000,
         1},
    };
    const quint16 port = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockScope clock;
        EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
        auto socket = client(port);
        qint64 now = 0;
        for (const Write& w : c.writes) {
            // `atMs` counts from the start, so the clock moves on by the difference only.
            clock.advance(w.atMs - now);
            now = w.atMs;
            write(*socket, w.bytes);
            // The server has to read the bytes while the clock shows this time; read after the
            // next step, they would count as later.
            testloop::runUntil([] { return false; }, 30);
        }
        // Stops one millisecond short of the limit. In the second case that is 9000 - 1 - 8000 =
        // 999.
        clock.advance(c.errorAtMs - 1 - now);
        testloop::runUntilIdle();
        EXPECT_EQ(rec.count("socketDataError"), 0);
        clock.advance(1);
        testloop::runUntilIdle();
        EXPECT_EQ(rec.count("socketDataError"), 1);
        EXPECT_EQ(rec.count("socketDataReceived"), c.received);
    }
}

// However a sender's writes cut the bytes, the events are the same: bytes before a "{" are one
// error and the object after them is read.
TEST_F(SyncSocketServerTest, HowTheWritesCutTheBytesChangesNoEvent)
{
    struct Case
    {
        QByteArray bytes;
        QStringList expected;
    };
    // Stray bytes count as one error however many there are, as with "zz" between two objects. A
    // malformed object ends at its own closing brace, so the one right behind it is still read.
    const QList<Case> cases = {
        {R"(x{"a":"1"})", {"error", "ok:1"}},
        {R"(xy {"a":"1"})", {"error", "ok:1"}},
        {R"({"a":"1"}zz{"a":"2"})", {"ok:1", "error", "ok:2"}},
        {R"(42 {"a":"1"})", {"error", "ok:1"}},
        {R"({"a":}{"a":"2"})", {"error", "ok:2"}},
    };
    const quint16 port = start();
    for (const Case& c : cases) {
        // The bytes in one write, cut in two at every place, and one byte a write.
        QList<QList<QByteArray>> cuts = {{c.bytes}};
        // Starting at 1 and stopping before the size keeps both parts non-empty. The 10 bytes of
        // the first case give 9 such cuts and, with the whole and the bytewise form, 11 rounds.
        for (qsizetype at = 1; at < c.bytes.size(); ++at) {
            cuts.append({c.bytes.left(at), c.bytes.mid(at)});
        }
        QList<QByteArray> bytewise;
        for (char b : c.bytes) {
            bytewise << QByteArray(1, b);
        }
        cuts.append(bytewise);
        for (const QList<QByteArray>& writes : cuts) {
            SCOPED_TRACE(QByteArray(c.bytes + " as " + writes.join('|')).toStdString());
            EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
            EXPECT_EQ(eventsOfWrites(rec, port, writes, 15, c.expected.size()), c.expected);
        }
    }
}

// Connections past the bound are closed as they come; a place that frees up is taken again.
TEST_F(SyncSocketServerTest, AtMostSixteenConnectionsAreHeld)
{
    const quint16 port = start();
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Each connection sends an object it does not finish, so the server has a half-read message on
    // every place it holds.
    for (int i = 0; i < SyncSocketServer::kMaxConnections; ++i) {
        held.push_back(client(port));
        write(*held.back(), R"({"a":"waiting)");
    }
    QTcpSocket extra;
    // A socket is also unconnected before it starts, so the state alone would end the wait at
    // once. The flag shows that the connection was made first and then closed.
    bool extraConnected = false;
    QObject::connect(&extra, &QTcpSocket::connected, [&] { extraConnected = true; });
    extra.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(testloop::runUntil(
        [&] { return extraConnected && extra.state() == QAbstractSocket::UnconnectedState; },
        3000));
    for (const auto& socket : held) {
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
    }
    // The held ones are still read.
    write(*held.front(), R"("})");
    ASSERT_TRUE(rec.waitFor({"socketDataReceived"}).has_value());
    EXPECT_EQ(rec.events().last().params().value("data").toMap().value("a"), "waiting");

    held.back()->disconnectFromHost();
    // The server has to notice the closed connection before the next one comes, or it would still
    // count as full and turn it away.
    testloop::runUntil([] { return false; }, 100);
    auto next = client(port);
    write(*next, R"({"a":"next"})");
    // Two in all: the message finished on the first held connection and this one.
    ASSERT_TRUE(testloop::runUntil([&] { return rec.count("socketDataReceived") == 2; }, 5000));
    EXPECT_EQ(rec.events().last().params().value("data").toMap().value("a"), "next");
    EXPECT_EQ(next->state(), QAbstractSocket::ConnectedState);
}

// Many slow senders, each with an object just under the size limit and never finished: the
// server holds at most sixteen of them, so its memory and its descriptors stay bounded. The
// server runs in a child process (this test again) so that its peak memory can be read.
TEST_F(SyncSocketServerTest, AFloodOfSlowConnectionsHoldsBoundedMemory)
{
    // The child's part: it starts the server, reports the port and turns the loop. The time limit
    // ends it even if the parent never gets to kill it.
    if (qEnvironmentVariableIsSet(kFloodChildVar)) {
        const quint16 port = start();
        std::printf("port %d\n", port);
        // Output into a pipe is buffered, so without the flush the parent would wait for the port
        // line in vain.
        std::fflush(stdout);
        testloop::runUntil([] { return false; }, 120000);
        return;
    }
    QProcess child;
    const ChildrenWithoutQuarantine quarantineOff;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFloodChildVar, "1");
    // The child is killed, so its data folder goes with a temporary folder of this process.
    const QTemporaryDir childTemp;
    env.insert("TMPDIR", childTemp.path());
    // Switches on the warning that is counted in the child's error output at the end.
    env.insert("QT_LOGGING_RULES", "zelvik.transfer.warning=true");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SyncSocketServerTest.AFloodOfSlowConnectionsHoldsBoundedMemory"});
    QByteArray line;
    testloop::runUntil(
        [&] {
            // The child prints GoogleTest's own lines before the port, so whole lines are read and
            // dropped until the right one turns up.
            while (child.canReadLine() && !line.startsWith("port ")) {
                line = child.readLine().trimmed();
            }
            return line.startsWith("port ");
        },
        15000);
    ASSERT_TRUE(line.startsWith("port ")) << line.toStdString();
    const quint16 port = line.mid(5).toUShort();
    const qint64 pid = child.processId();
    // Taken before the first sender connects, so the differences below show what the flood costs.
    const qint64 rssBefore = procStatusKiB(QString::number(pid), "VmRSS");
    const qsizetype fdsBefore = openDescriptors(pid);

    const int senders = 160;
    // The opening adds 6 bytes to the filler, which leaves each object 1018 bytes below the limit:
    // large, but not closed for its size.
    const QByteArray almostFull =
        "{\"a\":\"" + QByteArray(SyncSocketServer::kMaxMessageBytes - 1024, 'x');
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < senders; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // The socket is still connecting here; Qt keeps the bytes and sends them once the
        // connection stands.
        socket->write(almostFull);
        flood.push_back(std::move(socket));
    }
    // Every byte is out, or its connection was closed.
    EXPECT_TRUE(testloop::runUntil(
        [&] {
            // A socket that is still connecting meets neither condition, so the wait covers it
            // too.
            return std::all_of(flood.begin(), flood.end(), [](const auto& s) {
                return s->state() == QAbstractSocket::UnconnectedState ||
                       (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() == 0);
            });
        },
        20000));
    // Time for the server to read what reached it (well within the five seconds).
    testloop::runUntil([] { return false; }, 1500);
    // VmHWM is the highest resident size the process has had, so a short peak counts even if the
    // memory was given back before this reading.
    const qint64 peakKb = procStatusKiB(QString::number(pid), "VmHWM");
    const qsizetype fds = openDescriptors(pid);
    // Has to be counted before the child is killed, since that closes the remaining connections as
    // well.
    const auto open = std::count_if(flood.begin(), flood.end(), [](const auto& s) {
        return s->state() == QAbstractSocket::ConnectedState;
    });
    child.kill();
    child.waitForFinished(10000);
    const QString log = QString::fromUtf8(child.readAllStandardError());

    std::fprintf(stderr, "flood: %d senders, %d held, peak +%lld kB, +%lld descriptors\n", senders,
                 int(open), peakKb - rssBefore, qint64(fds - fdsBefore));
    EXPECT_EQ(open, SyncSocketServer::kMaxConnections);
    // Sixteen objects of 1 MiB and their read buffers; 160 of them would be far more.
    EXPECT_LT(peakKb - rssBefore, 64 * 1024) << "peak " << peakKb << " kB, before " << rssBefore;
    // The four on top leave room for descriptors the process opens for other purposes.
    EXPECT_LE(fds - fdsBefore, SyncSocketServer::kMaxConnections + 4);
    // The warning appears once although 160 - 16 = 144 senders are turned away, so a flood does
    // not fill the log.
    EXPECT_EQ(log.count("transfer server full"), 1) << log.toStdString();
}

TEST_F(SyncSocketServerTest, MoreThanOneMebibyteClosesTheConnection)
{
    const quint16 port = start();
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    auto socket = client(port);
    // The object is complete and well formed, which leaves its 2 MiB as the only reason for the
    // error.
    write(*socket, "{\"a\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}");
    EXPECT_TRUE(testloop::runUntil(
        [&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(rec.types(), QStringList{"socketDataError"});
    EXPECT_EQ(rec.count("socketDataReceived"), 0);
}

TEST_F(SyncSocketServerTest, ATakenPortAndASecondStart)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    // The port is held by `other`, so the start must report failure and leave the server not
    // listening.
    EXPECT_FALSE(SyncSocketServer::_startServer(other.serverPort()));
    EXPECT_FALSE(SyncSocketServer::isListening());

    const quint16 port = start();
    // Starting again on the port in use by the server itself has to succeed, so the old listener
    // must let go of it first.
    ASSERT_TRUE(SyncSocketServer::_startServer(port));
    EXPECT_EQ(SyncSocketServer::serverPort(), port);
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    auto socket = client(port);
    write(*socket, R"({"a":1})");
    // Exactly one event: a listener left over from the first start must not report the message
    // again.
    EXPECT_EQ(waitEvents(rec, 1).size(), 1);

    SyncSocketServer::_stopServer();
    EXPECT_FALSE(SyncSocketServer::isListening());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(SyncSocketServerTest, OtherMachinesReachItOnlyWhileSendersAreAllowed)
{
    // With no senders set, the server listens on the loopback address only.
    start();
    EXPECT_EQ(SyncSocketServer::serverAddress(), "127.0.0.1");
    for (const char* senders : {"192.168.1.20", " 10.0.0.5, 10.0.0.6 "}) {
        SCOPED_TRACE(senders);
        Settings::_writeLocalSettings(SettingsKeys::transfer_allowed_senders, senders);
        // Started after the setting was written, because the address to listen on is chosen at the
        // start.
        const quint16 port = start();
        EXPECT_NE(SyncSocketServer::serverAddress(), "127.0.0.1");
        EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
        auto socket = client(port);
        write(*socket, R"({"a":1})");
        ASSERT_EQ(waitEvents(rec, 1).size(), 1);
        // Plain IPv4 text, not its IPv6-mapped form, for the sender check.
        EXPECT_EQ(rec.events().first().params().value("remote_address"), "127.0.0.1");
    }
    // Blanks, bare separators and a host name hold no usable address, so each must leave the
    // server on loopback, as if nothing were set.
    for (const char* none : {" ", " , ;", "kasa-2"}) {
        SCOPED_TRACE(none);
        Settings::_writeLocalSettings(SettingsKeys::transfer_allowed_senders, none);
        start();
        EXPECT_EQ(SyncSocketServer::serverAddress(), "127.0.0.1");
    }
}

} // namespace
