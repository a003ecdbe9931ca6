#include "backoffice/SyncSocket/SyncSocketServer.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/TempDataDir.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QStringList kSocketEvents = {"socketDataReceived", "socketDataError"};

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
        SyncSocketServer::_stopServer();
        testloop::runUntilIdle();
        m_dir.reset();
    }

    quint16 start()
    {
        EXPECT_TRUE(SyncSocketServer::_startServer(0));
        return SyncSocketServer::serverPort();
    }

    std::unique_ptr<QTcpSocket> client(quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(testloop::runUntil(
            [&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000));
        return socket;
    }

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
        auto socket = client(port);
        for (const QByteArray& w : c.writes) {
            write(*socket, w);
            testloop::runUntil([] { return false; }, 30);
        }
        QStringList got;
        for (const CustomEvent& e : waitEvents(rec, c.expected.size())) {
            got << (e.type() == "socketDataReceived"
                        ? "ok:" + e.params().value("data").toMap().value("a").toString()
                        : QStringLiteral("error"));
        }
        EXPECT_EQ(got, c.expected);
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
    testloop::runUntil([] { return false; }, 100);
    clock.advance(4999);
    testloop::runUntilIdle();
    EXPECT_TRUE(rec.events().isEmpty());
    clock.advance(1);
    testloop::runUntilIdle();
    ASSERT_EQ(rec.types(), QStringList{"socketDataError"});
    // The connection goes on: the next message is read on its own.
    write(*socket, R"({"a":"next"})");
    ASSERT_EQ(waitEvents(rec, 2).size(), 2);
    EXPECT_EQ(rec.events().last().params().value("data").toMap().value("a"), "next");
}

TEST_F(SyncSocketServerTest, MoreThanOneMebibyteClosesTheConnection)
{
    const quint16 port = start();
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    auto socket = client(port);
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
    EXPECT_FALSE(SyncSocketServer::_startServer(other.serverPort()));
    EXPECT_FALSE(SyncSocketServer::isListening());

    const quint16 port = start();
    ASSERT_TRUE(SyncSocketServer::_startServer(port));
    EXPECT_EQ(SyncSocketServer::serverPort(), port);
    EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
    auto socket = client(port);
    write(*socket, R"({"a":1})");
    EXPECT_EQ(waitEvents(rec, 1).size(), 1);

    SyncSocketServer::_stopServer();
    EXPECT_FALSE(SyncSocketServer::isListening());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(SyncSocketServerTest, OtherMachinesReachItOnlyWhileSendersAreAllowed)
{
    start();
    EXPECT_EQ(SyncSocketServer::serverAddress(), "127.0.0.1");
    for (const char* senders : {"192.168.1.20", " 10.0.0.5, 10.0.0.6 "}) {
        SCOPED_TRACE(senders);
        Settings::_writeLocalSettings(SettingsKeys::transfer_allowed_senders, senders);
        const quint16 port = start();
        EXPECT_NE(SyncSocketServer::serverAddress(), "127.0.0.1");
        EventRecorder rec(SyncSocketServer::dispatcher(), kSocketEvents);
        auto socket = client(port);
        write(*socket, R"({"a":1})");
        ASSERT_EQ(waitEvents(rec, 1).size(), 1);
        // Plain IPv4 text, not its IPv6-mapped form, for the sender check.
        EXPECT_EQ(rec.events().first().params().value("remote_address"), "127.0.0.1");
    }
    for (const char* none : {" ", " , ;", "kasa-2"}) {
        SCOPED_TRACE(none);
        Settings::_writeLocalSettings(SettingsKeys::transfer_allowed_senders, none);
        start();
        EXPECT_EQ(SyncSocketServer::serverAddress(), "127.0.0.1");
    }
}

} // namespace
