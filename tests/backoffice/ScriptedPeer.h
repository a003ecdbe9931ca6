#pragma once

// A TLS listener on loopback that presents the back-office simulator's own certificate and
// answers each request with the next scripted body, keeping every request's raw bytes. For
// replies the simulator never gives (a bare JSON value, a sign-in with status 2, a reply
// without a session) and for checking a request byte for byte as it was sent.

#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

struct RawRequest
{
    QByteArray raw;

    qsizetype headerEnd() const { return raw.indexOf("\r\n\r\n"); }
    QByteArray line() const { return raw.left(raw.indexOf("\r\n")); }
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& l : raw.left(headerEnd()).split('\n')) {
            const qsizetype colon = l.indexOf(':');
            if (colon > 0 && l.left(colon).trimmed().toLower() == name) {
                return l.mid(colon + 1).trimmed();
            }
        }
        return {};
    }
    QByteArray body() const { return raw.mid(headerEnd() + 4); }
    bool complete() const
    {
        return headerEnd() >= 0 &&
               raw.size() - (headerEnd() + 4) >= header("content-length").toLongLong();
    }
    // The value of a query key, still percent-encoded.
    QByteArray query(const QByteArray& key) const
    {
        const QByteArray target = line().split(' ').value(1);
        const QByteArray q = target.mid(target.indexOf('?') + 1);
        for (const QByteArray& pair : q.split('&')) {
            if (pair.left(pair.indexOf('=')) == key) {
                return pair.mid(pair.indexOf('=') + 1);
            }
        }
        return {};
    }
};

class ScriptedPeer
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
            auto* buffer = new RawRequest;
            QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                buffer->raw += socket->readAll();
                if (!buffer->complete()) {
                    return;
                }
                requests << *buffer;
                buffer->raw.clear();
                socket->write(m_replies.isEmpty() ? okReply(R"({"status":1})")
                                                  : m_replies.takeFirst());
                socket->disconnectFromHost();
            });
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }

    // Bodies of the next replies, in order; after them every request gets {"status":1}.
    void script(const QList<QByteArray>& bodies)
    {
        for (const QByteArray& body : bodies) {
            m_replies << okReply(body);
        }
    }
    // The next reply as a whole: status line, headers and body.
    void scriptRaw(const QByteArray& response) { m_replies << response; }
    quint16 port() const { return m_server.serverPort(); }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/zelvik-pos/").arg(port()); }

    QList<RawRequest> requests;

private:
    static QByteArray okReply(const QByteArray& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
               "Content-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    QSslServer m_server;
    QList<QByteArray> m_replies;
};
