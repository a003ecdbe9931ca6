// The simulator's request log keeps each request's user agent and its query exactly as it came
// over the wire, so that a client's encoding can be checked through it.
#include "BackofficeSim.h"
#include "support/EventLoop.h"

#include <QJsonArray>
#include <QSslSocket>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

class BackofficeRequestLog : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.started()) << qPrintable(sim.startError()); }

    QJsonArray log(const QString& action)
    {
        return sim.adminGet(QStringLiteral("/admin/requests?action=") + action)
            .json.value(QStringLiteral("requests"))
            .toArray();
    }

    // Writes `request` on the open connection and waits for the whole reply.
    static QByteArray exchange(QSslSocket& socket, const QByteArray& request)
    {
        socket.write(request);
        QByteArray reply;
        const bool whole = testloop::runUntil(
            [&] {
                reply += socket.readAll();
                const qsizetype end = reply.indexOf("\r\n\r\n");
                if (end < 0) {
                    return false;
                }
                const qsizetype at = reply.toLower().indexOf("content-length:");
                const qsizetype eol = reply.indexOf("\r\n", at);
                const qsizetype length = reply.mid(at + 15, eol - at - 15).trimmed().toLongLong();
                return at >= 0 && reply.size() >= end + 4 + length;
            },
            10000);
        return whole ? reply : QByteArray();
    }

    BackofficeSim sim;
};

// A logged text as a standard string, so that a failure prints it readably.
std::string text(const QJsonObject& row, const char* column)
{
    return row.value(QLatin1String(column)).toString().toStdString();
}

} // namespace

TEST_F(BackofficeRequestLog, UserAgentAndRawQueryAreKeptByteForByte)
{
    // Written by hand: a URL class would re-encode the query ("%41" to "A", hex to upper case)
    // before it went out, and the point is that the log shows what really arrived.
    const QByteArray rawLang = "a%2Bb%26c%c3%a9+d%41";
    QSslSocket socket;
    socket.setSslConfiguration(sim.trusting());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(testloop::runUntil([&] { return socket.isEncrypted(); }, 10000));

    const QByteArray body = "user=x&pass=secret%26more&code=y&device_id=d1";
    const QByteArray first =
        exchange(socket, "POST /zelvik-pos/?action=connect&mode=json&lang=" + rawLang +
                             "&f=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Probe/2.0 (x; +1)"
                             "\r\nContent-Type: application/x-www-form-urlencoded"
                             "\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(first.startsWith("HTTP/1.1 200")) << first.constData();
    // A second request on the same connection, without a user agent: the log stays in step.
    const QByteArray second = exchange(
        socket,
        "GET /zelvik-pos/?action=check_connection&x=%7e HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(second.startsWith("HTTP/1.1 200")) << second.constData();

    const QJsonArray signIn = log(QStringLiteral("connect"));
    ASSERT_EQ(signIn.size(), 1);
    const QJsonObject r = signIn.at(0).toObject();
    EXPECT_EQ(text(r, "raw_query"),
              "action=connect&mode=json&lang=" + rawLang.toStdString() + "&f=1");
    EXPECT_EQ(text(r, "user_agent"), "Probe/2.0 (x; +1)");
    // The decoded query beside it, with "+", "&" and "é" taken out of their encoding.
    EXPECT_EQ(text(r, "query"), "action=connect&mode=json&lang=a+b&cé+dA&f=1");
    // The password travels in the body and is masked there; the query has none.
    EXPECT_EQ(r.value(QStringLiteral("fields")).toObject().value(QStringLiteral("pass")),
              QStringLiteral("***"));
    EXPECT_FALSE(
        r.value(QStringLiteral("raw_query")).toString().contains(QStringLiteral("secret")));

    const QJsonArray check = log(QStringLiteral("check_connection"));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(text(check.at(0).toObject(), "raw_query"), "action=check_connection&x=%7e");
    EXPECT_TRUE(check.at(0).toObject().value(QStringLiteral("user_agent")).isNull());
}

TEST_F(BackofficeRequestLog, ARequestOfTheRegistersKindIsLoggedAsSent)
{
    // Through the network classes, as a client of the service sends it.
    ASSERT_EQ(sim.signIn().status(), 1);
    const QJsonArray rows = log(QStringLiteral("connect"));
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject r = rows.at(0).toObject();
    EXPECT_EQ(text(r, "user_agent"), "Zelvik POS v1.0.0");
    EXPECT_TRUE(r.value(QStringLiteral("raw_query"))
                    .toString()
                    .startsWith(QStringLiteral("action=connect&mode=json&lang=en&f=")));
    EXPECT_FALSE(r.value(QStringLiteral("raw_query")).toString().contains(kPass));
}

TEST_F(BackofficeRequestLog, APasswordInTheQueryIsMaskedToo)
{
    QSslSocket socket;
    socket.setSslConfiguration(sim.trusting());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(testloop::runUntil([&] { return socket.isEncrypted(); }, 10000));
    const QByteArray reply = exchange(socket, "GET /zelvik-pos/?action=connect&pass=s%65cret&x=1 "
                                              "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.constData();
    const QJsonArray rows = log(QStringLiteral("connect"));
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject r = rows.at(0).toObject();
    EXPECT_EQ(text(r, "raw_query"), "action=connect&pass=***&x=1");
    EXPECT_EQ(text(r, "query"), "action=connect&pass=***&x=1");
}
