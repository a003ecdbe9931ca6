#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Makes a fresh certificate authority and a server certificate for 127.0.0.1 / localhost at
// every start, with the openssl program. The CA's key is deleted once the server certificate is
// signed, so nothing else can be issued under it; only the CA certificate stays for clients.
class TlsSetup
{
public:
    explicit TlsSetup(QString dir);

    bool generate(QString& error);

    QString caFile() const;
    QSslCertificate certificate() const { return m_cert; }
    QSslKey key() const { return m_key; }

private:
    bool run(const QStringList& args, QString& error) const;

    QString m_dir;
    QSslCertificate m_cert;
    QSslKey m_key;
};
