// backoffice-sim: a stand-in for the register's back-office web service, on loopback only.
#include "DemoData.h"
#include "SimContext.h"
#include "SimOptions.h"
#include "SimServer.h"
#include "TlsSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdio>

// Exits with 2 for arguments or fault texts that cannot be used and with 1 when the directory,
// certificate, database or port fails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimOptions options;
    QString error;
    if (!SimOptions::parse(app.arguments(), options, error)) {
        std::fprintf(stderr, "backoffice-sim: %s\n", qPrintable(error));
        return 2;
    }
    const QString dir = QDir(options.dataDir).absolutePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "backoffice-sim: cannot create %s\n", qPrintable(dir));
        return 1;
    }

    TlsSetup tls(dir);
    if (!tls.generate(error)) {
        std::fprintf(stderr, "backoffice-sim: %s\n", qPrintable(error));
        return 1;
    }

    // Declared before the server, which is built on it, so it is destroyed after it.
    SimContext ctx(options);
    ctx.caFile = tls.caFile();
    if (!ctx.store.open(QDir(dir).filePath(QStringLiteral("backoffice.db")), error)) {
        std::fprintf(stderr, "backoffice-sim: %s\n", qPrintable(error));
        return 1;
    }
    // The store must be open by now, and both partners and faults are set before listening, so
    // that the first request already meets them.
    ctx.partners.seedIfEmpty(DemoData::partners(), SimContext::now());
    for (const QString& text : options.faults) {
        if (!ctx.faults.parseAndSet(text, error)) {
            std::fprintf(stderr, "backoffice-sim: %s\n", qPrintable(error));
            return 2;
        }
    }

    SimServer server(ctx);
    const quint16 port =
        server.listenTls(QHostAddress::LocalHost, options.port, tls.certificate(), tls.key());
    if (port == 0) {
        std::fprintf(stderr, "backoffice-sim: cannot listen on 127.0.0.1:%u\n", options.port);
        return 1;
    }
    // Prints the port actually bound, which listenTls returned.
    std::printf("backoffice-sim listening https://127.0.0.1:%u/zelvik-pos/ ca=%s\n", port,
                qPrintable(ctx.caFile));
    // Output to a pipe is buffered and exec() does not return while the simulator runs, so without
    // the flush a program waiting for this line would not see it.
    std::fflush(stdout);
    return app.exec();
}
