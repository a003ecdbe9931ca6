#include "backoffice/BackofficeAddress.h"

#include "core/Settings.h"
#include "platform/CommandLine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSslCertificate>
#include <QtDebug>

namespace {

struct CaCache
{
    QString path;
    QDateTime modified;
    QList<QSslCertificate> certificates;
};

QList<QSslCertificate> loadCaFile(const QString& path)
{
    static CaCache cache;
    const QFileInfo info(path);
    if (cache.path == path && cache.modified == info.lastModified()) {
        return cache.certificates;
    }
    cache.path = path;
    cache.modified = info.lastModified();
    cache.certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (cache.certificates.isEmpty()) {
        qWarning() << "backoffice: no certificate could be read from the CA file" << path;
    }
    return cache.certificates;
}

} // namespace

void BackofficeAddress::applyArguments(const QStringList& args)
{
    for (const auto& [option, key] :
         {std::pair{kUrlArgument, kUrlKey}, std::pair{kCaArgument, kCaFileKey}}) {
        if (const auto value = CommandLine::value(args, QString::fromLatin1(option))) {
            Settings::_writeLocalSettings(QLatin1String(key), *value);
        }
    }
}

QUrl BackofficeAddress::baseUrl()
{
    const QString configured = Settings::text(QLatin1String(kUrlKey)).trimmed();
    const QUrl url(configured.isEmpty() ? QString::fromLatin1(kDefaultUrl) : configured);
    // Passwords and fiscal data travel in these requests: never without TLS. An address of
    // another scheme is no address, so every request fails as a transport failure.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        // Said once per address, not at every request. Only scheme, host and port are named:
        // the rest may carry a user name and password.
        static QString lastRefused;
        if (configured != lastRefused) {
            lastRefused = configured;
            qWarning().noquote() << "backoffice: the address must be https; ignored:"
                                 << url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                                 QUrl::RemoveQuery | QUrl::RemoveFragment);
        }
        return {};
    }
    return url;
}

QSslConfiguration BackofficeAddress::sslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QString caFile = Settings::text(QLatin1String(kCaFileKey)).trimmed();
    if (!caFile.isEmpty()) {
        QList<QSslCertificate> cas = config.caCertificates();
        cas += loadCaFile(caFile);
        config.setCaCertificates(cas);
    }
    return config;
}
