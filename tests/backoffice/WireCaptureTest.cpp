#include "BackofficeSim.h"

#include "backoffice/ZelvikAPI.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace {

// A TLS listener on loopback that presents the simulator's own certificate and keeps the raw
// bytes of the first request, so that the request can be checked exactly as it was sent.
class WireCapture
{
public:
    bool listen(const QString& simDir)
    {
        QFile cert(simDir + "/server.pem");
        QFile key(simDir + "/server.key");
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            return false;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
                m_raw += socket->readAll();
                if (complete()) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 12\r\nConnection: close\r\n\r\n{\"status\":1}");
                    socket->disconnectFromHost();
                }
            });
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool complete() const
    {
        const qsizetype end = m_raw.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        return m_raw.size() - (end + 4) >= header("content-length").toLongLong();
    }

    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : m_raw.left(m_raw.indexOf("\r\n\r\n")).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name) {
                return line.mid(colon + 1).trimmed();
            }
        }
        return {};
    }
    QByteArray requestLine() const { return m_raw.left(m_raw.indexOf("\r\n")); }
    QByteArray body() const { return m_raw.mid(m_raw.indexOf("\r\n\r\n") + 4); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QSslServer m_server;
    QByteArray m_raw;
};

TEST(WireCapture, UserAgentQueryAndFormBodyAsSent)
{
    qputenv("ZELVIK_SECRET_STORE", "file");
    TempDataDir dir;
    Settings::_init();
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    WireCapture capture;
    ASSERT_TRUE(capture.listen(sim.dataDir()));
    Settings::_writeLocalSettings(
        QLatin1String(BackofficeAddress::kUrlKey),
        QStringLiteral("https://127.0.0.1:%1/zelvik-pos/").arg(capture.port()));
    Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kCaFileKey), sim.caFile());
    Settings::_writeLocalSettings("code", "DEMO2026");
    ZelvikAPI::_init(QString::fromUtf8("s&l"));

    EventRecorder rec(ZelvikAPI::dispatcher(), {"complete", "error", "authError"});
    ASSERT_TRUE(ZelvikAPI::_call_action("get_partners", {{"last_sync", "2026-03-14 09:30:00"},
                                                          {"note", QString::fromUtf8("a&b=c+č")}}));
    const auto e = rec.waitFor({"complete", "error", "authError"}, 15000);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "complete");

    EXPECT_EQ(capture.header("user-agent"), ("Zelvik POS v" + Settings::_appVer()).toUtf8());
    EXPECT_EQ(capture.header("content-type"), "application/x-www-form-urlencoded");
    const QByteArray line = capture.requestLine();
    EXPECT_TRUE(line.startsWith("POST /zelvik-pos/?action=get_partners&mode=json&lang=s%26l&f="))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(" HTTP/1.1")) << line.toStdString();

    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : capture.body().split('&')) {
        fields.insert(pair.left(pair.indexOf('=')), pair.mid(pair.indexOf('=') + 1));
    }
    EXPECT_EQ(fields.value("note"), "a%26b%3Dc%2B%C4%8D");
    EXPECT_EQ(fields.value("last_sync"), "2026-03-14%2009%3A30%3A00");
    EXPECT_EQ(fields.value("device_code"), "DEMO2026");
    EXPECT_EQ(fields.value("device_id"), ZelvikAPI::_deviceID().toUtf8());
    EXPECT_EQ(fields.size(), 4);
}

} // namespace
