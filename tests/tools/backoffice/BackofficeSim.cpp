/*
 * Starts a simulator process on a temporary data directory and talks to it over HTTPS, turning
 * each answer into a Reply. The request methods build a URL and TLS configuration and hand the
 * network reply to run(), which waits for it, parses the body and takes up the session id. That id
 * is shared state: once stored, action() and checkConnection() add it to their queries. The
 * process must have started before requests are made, since the port and CA file come from it.
 */
#include "BackofficeSim.h"

#include "support/EventLoop.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrlQuery>

namespace bosim {

namespace {

// Keys and values are percent-encoded, so a separator inside a value cannot split the field: "a&b"
// goes out as "a%26b". An empty map gives an empty body.
QByteArray formBody(const QMap<QString, QString>& fields)
{
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}

} // namespace

// m_dir is declared before m_peer, so the directory exists before the process starts and is
// removed only after m_peer is gone. A failed start is kept in m_started for the caller to check.
BackofficeSim::BackofficeSim(const QStringList& extraArgs)
{
    m_peer = std::make_unique<PeerProcess>(QStringLiteral("backoffice-sim"),
                                           QStringList{QStringLiteral("--data"), m_dir.path()} +
                                               extraArgs);
    m_started = m_peer->start();
}

QUrl BackofficeSim::base() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/zelvik-pos/").arg(port()));
}

QSslConfiguration BackofficeSim::trusting() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // This replaces the whole CA list, so only certificates issued under the simulator's CA pass.
    tls.setCaCertificates(QSslCertificate::fromPath(caFile()));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

// Spins the event loop until the reply finishes or 20 seconds pass, then schedules its deletion;
// callers must not use the reply afterwards.
Reply BackofficeSim::run(QNetworkReply* reply)
{
    Reply out;
    QElapsedTimer t;
    t.start();
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&out](const QList<QSslError>& e) { out.sslErrors = e; });
    testloop::runUntil([reply] { return reply->isFinished(); }, 20000);
    out.elapsedMs = t.elapsed();
    out.error = reply->error();
    out.http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(out.body, &err);
    // For a body that is not a JSON object, json stays empty and status() gives -1.
    out.isJson = doc.isObject();
    out.json = doc.object();
    reply->deleteLater();
    // Only an empty id is filled, so later replies do not replace it; setSess() with an empty
    // string lets the next one in.
    if (m_sess.isEmpty() && out.json.contains(QStringLiteral("sess"))) {
        m_sess = out.json.value(QStringLiteral("sess")).toString();
    }
    return out;
}

Reply BackofficeSim::action(const QString& name, QMap<QString, QString> fields, bool addDevice)
{
    if (addDevice) {
        // A key that is present stays as given, even with an empty value, so a test can send a
        // wrong or blank device.
        if (!fields.contains(QStringLiteral("device_id"))) {
            fields.insert(QStringLiteral("device_id"), kDevice);
        }
        if (!fields.contains(QStringLiteral("device_code"))) {
            fields.insert(QStringLiteral("device_code"), kCode);
        }
    }
    QString query = QStringLiteral("action=") + name;
    if (!m_sess.isEmpty()) {
        query += QStringLiteral("&sess=") + m_sess;
    }
    query += QStringLiteral("&mode=json&lang=en&f=%1").arg(QDateTime::currentMSecsSinceEpoch());
    QUrl url = base();
    url.setQuery(query);
    QNetworkRequest req(url);
    req.setSslConfiguration(trusting());
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded"));
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Zelvik POS v1.0.0"));
    return run(m_nam.post(req, formBody(fields)));
}

Reply BackofficeSim::checkConnection()
{
    QString query = QStringLiteral("action=check_connection");
    if (!m_sess.isEmpty()) {
        query += QStringLiteral("&sess=") + m_sess;
    }
    query += QStringLiteral("&f=%1").arg(QDateTime::currentMSecsSinceEpoch());
    QUrl url = base();
    url.setQuery(query);
    QNetworkRequest req(url);
    req.setSslConfiguration(trusting());
    return run(m_nam.get(req));
}

Reply BackofficeSim::signIn(const QString& user, const QString& pass, const QString& code,
                            const QString& device)
{
    // Device fields are not added, so an empty `device` is sent as it is and the code travels only
    // as "code".
    return action(QStringLiteral("connect"),
                  {{QStringLiteral("user"), user},
                   {QStringLiteral("pass"), pass},
                   {QStringLiteral("code"), code},
                   {QStringLiteral("device_id"), device},
                   {QStringLiteral("app_ver"), QStringLiteral("1.0.0")}},
                  false);
}

Reply BackofficeSim::push(const QJsonObject& payload)
{
    return action(QStringLiteral("set_data"),
                  {{QStringLiteral("data"),
                    QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))}});
}

Reply BackofficeSim::adminGet(const QString& pathAndQuery)
{
    // The path is inserted last, so a "%" sequence inside it is not taken for a placeholder.
    QNetworkRequest req(
        QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery)));
    req.setSslConfiguration(trusting());
    return run(m_nam.get(req));
}

Reply BackofficeSim::adminPost(const QString& pathAndQuery)
{
    QNetworkRequest req(
        QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery)));
    req.setSslConfiguration(trusting());
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded"));
    return run(m_nam.post(req, QByteArray()));
}

Reply BackofficeSim::get(const QUrl& url, const QSslConfiguration& tls)
{
    // A manager of its own, so no connection made under another configuration is reused.
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setSslConfiguration(tls);
    // run() has read everything before `nam`, which owns the reply, is destroyed on return.
    return run(nam.get(req));
}

} // namespace bosim
