#pragma once

#include "support/PeerProcess.h"
#include "support/TempDataDir.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>

#include <memory>

namespace bosim {

// The demo login of the simulator.
inline const QString kUser = QStringLiteral("demo@zelvik.example");
inline const QString kPass = QStringLiteral("demo");
inline const QString kCode = QStringLiteral("DEMO2026");
inline const QString kDevice =
    QStringLiteral("d3v1ce0000111122223333444455556666777788889999aaaabbbbccccdddd");

struct Reply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QSslError> sslErrors;
    int http = 0;
    QByteArray body;
    QJsonObject json;
    bool isJson = false;
    qint64 elapsedMs = 0;

    int status() const { return json.value(QStringLiteral("status")).toInt(-1); }
    int errorCode() const { return json.value(QStringLiteral("error")).toInt(); }
    QJsonValue data() const { return json.value(QStringLiteral("data")); }
    QJsonObject dataObject() const { return data().toObject(); }
    QJsonArray dataArray() const { return data().toArray(); }
};

// One simulator process with a client that speaks to it the way the register does: HTTPS with
// the simulator's CA trusted (verification stays on), the query keys, form bodies, and the first
// session id it is given kept for good.
class BackofficeSim
{
public:
    explicit BackofficeSim(const QStringList& extraArgs = {});

    bool started() const { return m_started; }
    QString startError() const { return m_peer->errorText(); }
    quint16 port() const { return m_peer->port(); }
    QString caFile() const { return m_peer->caFile(); }
    QString dataDir() const { return m_dir.path(); }
    QString readyLine() const { return m_peer->readyLine(); }
    QString sess() const { return m_sess; }
    void setSess(const QString& s) { m_sess = s; }

    // An action as the register sends it; `device_id` and `device_code` are added for every
    // action but the sign-in family unless `fields` has them.
    Reply action(const QString& name, QMap<QString, QString> fields = {}, bool addDevice = true);
    Reply checkConnection();
    Reply signIn(const QString& user = kUser, const QString& pass = kPass,
                 const QString& code = kCode, const QString& device = kDevice);

    // A "set_data" push of `payload`.
    Reply push(const QJsonObject& payload);

    Reply adminGet(const QString& pathAndQuery);
    Reply adminPost(const QString& pathAndQuery);

    // A raw request with a chosen TLS configuration (for the trust tests).
    Reply get(const QUrl& url, const QSslConfiguration& tls);

    QSslConfiguration trusting() const;
    QUrl base() const;

private:
    Reply run(QNetworkReply* reply);

    TempDataDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    bool m_started = false;
    QNetworkAccessManager m_nam;
    QString m_sess;
};

} // namespace bosim
