/*
 * Creates the simulator's TLS identity by running openssl three times and loading the result into
 * memory. generate makes a self-signed CA, then a server key with a signing request, then the
 * server certificate signed by that CA. run carries out each step and blocks until openssl ends.
 * certificate() and key() hold usable values only after generate has returned true.
 */
#include "TlsSetup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

TlsSetup::TlsSetup(QString dir) : m_dir(std::move(dir)) {}

QString TlsSetup::caFile() const
{
    // Absolute, so that the path still works for a client started in another directory.
    return QDir(m_dir).absoluteFilePath(QStringLiteral("ca.pem"));
}

bool TlsSetup::run(const QStringList& args, QString& error) const
{
    QProcess p;
    p.setWorkingDirectory(m_dir);
    // openssl reports its errors on stderr; merging the channels puts that text into readAll()
    // below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) {
        error = QStringLiteral("cannot start openssl");
        return false;
    }
    // With its input closed, openssl reads end of file instead of waiting for an answer to a
    // prompt.
    p.closeWriteChannel();
    // A run over 60 seconds, a crash and a non-zero exit code all count as failure. The message
    // names the subcommand, such as "req" or "x509". A process still running is killed when p is
    // destroyed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("openssl %1 failed: %2")
                    .arg(args.value(0), QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

bool TlsSetup::generate(QString& error)
{
    if (!QDir().mkpath(m_dir)) {
        error = QStringLiteral("cannot create %1").arg(m_dir);
        return false;
    }
    const QDir d(m_dir);
    const QString caKey = d.filePath(QStringLiteral("ca.key"));
    const QString srvKey = d.filePath(QStringLiteral("server.key"));
    const QString csr = d.filePath(QStringLiteral("server.csr"));
    const QString srvCert = d.filePath(QStringLiteral("server.pem"));
    const QString ext = d.filePath(QStringLiteral("server.ext"));
    // Shared by both key requests. -nodes leaves the keys unencrypted, so they can be read back
    // without a passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};

    QFile extFile(ext);
    if (!extFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(ext);
        return false;
    }
    // Passed to the signing step with -extfile. Clients that connect by IP address look for it in
    // subjectAltName, so the address is listed there as an IP entry beside the DNS name.
    extFile.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Closing flushes the text to disk before openssl opens the file.
    extFile.close();

    // The shift keeps the number below 2^62. The CA's name is the same at every start, so a random
    // serial makes it unlikely that two certificates share both issuer and serial.
    const QString serial = QString::number(QRandomGenerator::system()->generate64() >> 2);
    // Each step reads files the one before it wrote, and && stops at the first failure, so error
    // describes that step.
    const bool ok =
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), caFile(),
                            QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=backoffice-sim test CA"), QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"),
                            QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            error) &&
        run(QStringList{QStringLiteral("req")} + ec +
                QStringList{QStringLiteral("-keyout"), srvKey, QStringLiteral("-out"), csr,
                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
            error) &&
        run(QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr,
                        QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), caKey,
                        QStringLiteral("-set_serial"), serial, QStringLiteral("-days"),
                        QStringLiteral("30"), QStringLiteral("-extfile"), ext,
                        QStringLiteral("-out"), srvCert},
            error);
    // Done before ok is looked at, so these files also go when a step failed midway.
    QFile::remove(caKey);
    QFile::remove(csr);
    QFile::remove(ext);
    if (!ok) {
        return false;
    }

    QFile certFile(srvCert);
    QFile keyFile(srvKey);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the generated certificate");
        return false;
    }
    m_cert = QSslCertificate(&certFile, QSsl::Pem);
    // The algorithm must match the "ec" key type requested above; a key of another type would load
    // as null.
    m_key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    keyFile.close();
    keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The constructors report no error of their own; a null object is the sign of unreadable PEM.
    if (m_cert.isNull() || m_key.isNull()) {
        error = QStringLiteral("the generated certificate or key cannot be read");
        return false;
    }
    return true;
}
