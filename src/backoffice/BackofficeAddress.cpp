#include "backoffice/BackofficeAddress.h"

#include "core/Settings.h"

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

QUrl BackofficeAddress::baseUrl()
{
    const QString configured = Settings::text(QLatin1String(kUrlKey)).trimmed();
    return QUrl(configured.isEmpty() ? QString::fromLatin1(kDefaultUrl) : configured);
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
