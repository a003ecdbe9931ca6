#pragma once

// The back-office simulator for tests: started on a free loopback port with a data folder of
// its own; the register is pointed at it through its settings. Header-only so that the
// documents tests can use it as well.

#include "support/QtPrinters.h"

#include "backoffice/BackofficeAddress.h"
#include "core/Settings.h"

#include "support/EventLoop.h"
#include "support/PeerProcess.h"
#include "support/RawSqlite.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

class BackofficeSim
{
public:
    explicit BackofficeSim(QStringList extraArgs = {})
        : m_peer(QStringLiteral("backoffice-sim"),
                 QStringList{QStringLiteral("--data"), m_dir.path()} + extraArgs)
    {
    }

    bool start() { return m_peer.start(); }
    QString errorText() const { return m_peer.errorText(); }
    quint16 port() const { return m_peer.port(); }
    QString caFile() const { return m_peer.caFile(); }
    QString url() const
    {
        return QStringLiteral("https://127.0.0.1:%1/zelvik-pos/").arg(m_peer.port());
    }

    // Points the register at the simulator, trusting its certificate authority.
    void pointRegisterAtIt() const
    {
        Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kUrlKey), url());
        Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kCaFileKey), caFile());
    }

    // The demo account the simulator starts with.
    static QString demoUser() { return QStringLiteral("demo@zelvik.example"); }
    static QString demoPassword() { return QStringLiteral("demo"); }
    static QString demoCode() { return QStringLiteral("DEMO2026"); }
    // Stores the demo account as the register's sign-in: user, password and code.
    static void storeDemoAccount()
    {
        Settings::_writeLocalEncryptedSettings(QStringLiteral("user"), demoUser());
        Settings::_writeLocalEncryptedSettings(QStringLiteral("pass"), demoPassword());
        Settings::_writeLocalSettings(QStringLiteral("code"), demoCode());
    }

    // A test's call of an "/admin/" path; the reply's JSON object (empty on failure).
    QJsonObject admin(const QString& pathAndQuery, bool post = true)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(
            QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_peer.port()).arg(pathAndQuery)));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(caFile()));
        request.setSslConfiguration(ssl);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = post ? nam.post(request, QByteArray()) : nam.get(request);
        testloop::runUntil([reply] { return reply->isFinished(); }, 10000);
        const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return out;
    }

    // Sets a fault switch for `action` (`param` and a number of `times` where given).
    void fault(const QString& action, const QString& kind, const QString& param = {}, int times = 0)
    {
        QString path = QStringLiteral("/admin/fault?action=%1&fault=%2").arg(action, kind);
        if (!param.isEmpty()) {
            path += QStringLiteral("&param=") + param;
        }
        if (times > 0) {
            path += QStringLiteral("&times=%1").arg(times);
        }
        admin(path);
    }

    // Rows of the simulator's own database, read through a connection of the test's (none
    // while the file is missing or the statement is wrong).
    QVariantList rows(const QString& sql) const
    {
        QVariantList out;
        RawSqlite db(m_dir.path() + QStringLiteral("/backoffice.db"), RawSqlite::Mode::ReadOnly,
                     2000);
        for (const QVariantMap& row : db.rows(sql).value_or(QList<QVariantMap>())) {
            out << row;
        }
        return out;
    }

    // The requests as the simulator received them, oldest first; `fields` parsed.
    QList<QVariantMap> requests() const
    {
        QList<QVariantMap> out;
        for (const QVariant& v : rows(QStringLiteral("SELECT * FROM requests ORDER BY id"))) {
            QVariantMap r = v.toMap();
            r.insert(QStringLiteral("fields"),
                     QJsonDocument::fromJson(r.value(QStringLiteral("fields")).toString().toUtf8())
                         .object()
                         .toVariantMap());
            out << r;
        }
        return out;
    }
    QStringList actions() const
    {
        QStringList out;
        for (const QVariantMap& r : requests()) {
            out << r.value(QStringLiteral("action")).toString();
        }
        return out;
    }

    QString dataDir() const { return m_dir.path(); }
    PeerProcess& peer() { return m_peer; }

private:
    QTemporaryDir m_dir;
    PeerProcess m_peer;
};
