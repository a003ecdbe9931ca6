/*
 * Checks the options, creates the output directory, starts a PrinterSink on it and runs the event
 * loop. Bad arguments or a directory that cannot be made end with code 2, a port that cannot be
 * opened with code 1. The directory has to come before the sink, whose constructor looks there for
 * earlier jobs.
 */
#include "CodePage.h"
#include "PrinterSink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("printer-sink"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A network receipt printer on 127.0.0.1 that keeps and decodes its jobs."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("TCP port, 0 for any free one."),
                                     QStringLiteral("N"), QStringLiteral("9100"));
    const QCommandLineOption outOpt(
        QStringLiteral("out"), QStringLiteral("Directory for the jobs."), QStringLiteral("DIR"));
    const QCommandLineOption charsetOpt(
        QStringLiteral("charset"),
        QStringLiteral("utf-8, windows-1250, cp852, iso8859-2 or generic."), QStringLiteral("NAME"),
        QStringLiteral("utf-8"));
    const QCommandLineOption modeOpt(
        QStringLiteral("mode"),
        QStringLiteral("normal, close-early[:N], stall, refuse or no-accept."),
        QStringLiteral("MODE"), QStringLiteral("normal"));
    parser.addOptions({portOpt, outOpt, charsetOpt, modeOpt});
    // Handles --help and unknown options itself and exits the process for them.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOpt).toUInt(&portOk);
    // The range is checked before the cast to quint16 below, where 65536 would turn into 0 and
    // mean any free port.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "printer-sink: bad --port\n");
        return 2;
    }
    if (!parser.isSet(outOpt)) {
        std::fprintf(stderr, "printer-sink: --out DIR is required\n");
        return 2;
    }
    const CodePage charset = CodePage::byName(parser.value(charsetOpt));
    if (!charset.isValid()) {
        std::fprintf(stderr, "printer-sink: unknown --charset\n");
        return 2;
    }
    const auto mode = PrinterSink::Mode::parse(parser.value(modeOpt));
    if (!mode) {
        std::fprintf(stderr, "printer-sink: unknown --mode\n");
        return 2;
    }
    QDir out(parser.value(outOpt));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "printer-sink: cannot create the output directory\n");
        return 2;
    }
    // Made absolute so that the paths printed later hold whatever the reader's working directory
    // is.
    out.setPath(out.absolutePath());

    PrinterSink sink(out, charset, *mode);
    if (!sink.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "printer-sink: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // Prints the port really taken, which differs from the option when that was 0. The flush
    // matters because exec() keeps running and a piped reader would otherwise wait.
    std::printf("printer-sink listening 127.0.0.1:%u out=%s\n", sink.port(),
                out.path().toLocal8Bit().constData());
    std::fflush(stdout);
    return app.exec();
}
