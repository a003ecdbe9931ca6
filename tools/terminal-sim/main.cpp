/*
 * Turns the command line into the server's options, opens the port and runs the event loop. Values
 * are checked one after another and the first bad one ends the program, before the server exists
 * or a port is taken. Exit code 2 means a bad argument and 1 a port that could not be opened. Once
 * listening, it prints one line with the port and log path, which a calling script can wait for.
 */
#include "TerminalMode.h"
#include "TerminalServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("terminal-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A card payment terminal on 127.0.0.1 speaking the framed ECR protocol."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("TCP port, 0 for any free one."),
                                     QStringLiteral("N"), QStringLiteral("1500"));
    const QCommandLineOption logOpt(QStringLiteral("log"),
                                    QStringLiteral("Exchange log, appended to."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption modeOpt(
        QStringLiteral("mode"),
        QStringLiteral("approve, decline, error, no-answer[:N], ack-only, nak[:N], "
                       "bad-check[:N], drop, reset, print-error, no-accept or wrong-type."),
        QStringLiteral("MODE"), QStringLiteral("approve"));
    const QCommandLineOption modeFileOpt(
        QStringLiteral("mode-file"),
        QStringLiteral("File whose content, while not empty, replaces --mode (default: the log "
                       "file's name with \".mode\" added)."),
        QStringLiteral("FILE"));
    const QCommandLineOption charsetOpt(
        QStringLiteral("charset"),
        QStringLiteral("Character set of print texts in the log: utf-8, windows-1250, cp852, "
                       "iso8859-2 or generic."),
        QStringLiteral("NAME"), QStringLiteral("utf-8"));
    const QCommandLineOption delayOpt(
        QStringLiteral("delay"), QStringLiteral("Milliseconds between the terminal's messages."),
        QStringLiteral("MS"), QStringLiteral("200"));
    const QCommandLineOption ackOpt(QStringLiteral("ack-timeout"),
                                    QStringLiteral("Milliseconds to wait for the register's ACK."),
                                    QStringLiteral("MS"), QStringLiteral("3000"));
    const QCommandLineOption cardOpt(
        QStringLiteral("card-data"),
        QStringLiteral("masked (default): final messages carry a masked card number; full: the "
                       "whole number and a PIN block."),
        QStringLiteral("KIND"), QStringLiteral("masked"));
    const QCommandLineOption segmentsOpt(
        QStringLiteral("segments"),
        QStringLiteral("normal (default); joined: the ACK and the first message in one write; "
                       "split: every message in two writes."),
        QStringLiteral("KIND"), QStringLiteral("normal"));
    parser.addOptions({portOpt, logOpt, modeOpt, modeFileOpt, charsetOpt, delayOpt, ackOpt, cardOpt,
                       segmentsOpt});
    // Ends the program by itself for --help and for unknown options, so the code below sees only
    // options declared above.
    parser.process(app);

    auto fail = [](const char* what) {
        std::fprintf(stderr, "terminal-sim: %s\n", what);
        return 2;
    };
    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    // The range is tested before the cast to quint16 further down, which would turn 70000 into
    // 4464 without notice.
    if (!ok || port > 65535) {
        return fail("bad --port");
    }
    if (!parser.isSet(logOpt)) {
        return fail("--log FILE is required");
    }
    TerminalServer::Options options;
    options.logPath = QFileInfo(parser.value(logOpt)).absoluteFilePath();
    // The default is built from the absolute log path: /tmp/pos.log gives /tmp/pos.log.mode,
    // beside the log.
    options.modeFile = parser.isSet(modeFileOpt)
                           ? QFileInfo(parser.value(modeFileOpt)).absoluteFilePath()
                           : options.logPath + QStringLiteral(".mode");
    // Only the starting mode; the server lets the mode file override it while running.
    const auto mode = TerminalMode::parse(parser.value(modeOpt));
    if (!mode) {
        return fail("unknown --mode");
    }
    options.mode = *mode;
    options.charset = CodePage::byName(parser.value(charsetOpt));
    if (!options.charset.isValid()) {
        return fail("unknown --charset");
    }
    options.delayMs = parser.value(delayOpt).toInt(&ok);
    // Zero is allowed here and means no pause between messages.
    if (!ok || options.delayMs < 0) {
        return fail("bad --delay");
    }
    options.ackTimeoutMs = parser.value(ackOpt).toInt(&ok);
    // Zero is refused, unlike for the delay: a wait of no length would use up the resends before
    // the register could reply.
    if (!ok || options.ackTimeoutMs <= 0) {
        return fail("bad --ack-timeout");
    }

    const QString card = parser.value(cardOpt);
    if (card != QLatin1String("masked") && card != QLatin1String("full")) {
        return fail("--card-data is masked or full");
    }
    options.fullCardData = card == QLatin1String("full");
    const QString segments = parser.value(segmentsOpt);
    using Segments = TerminalServer::Options::Segments;
    // "normal" needs no assignment because Options starts with it; the last branch only catches
    // other words.
    if (segments == QLatin1String("joined")) {
        options.segments = Segments::Joined;
    } else if (segments == QLatin1String("split")) {
        options.segments = Segments::Split;
    } else if (segments != QLatin1String("normal")) {
        return fail("--segments is normal, joined or split");
    }

    // The options go in at construction, so they must be complete by here.
    TerminalServer server(options);
    if (!server.open(static_cast<quint16>(port))) {
        std::fprintf(stderr, "terminal-sim: %s\n", server.errorText().toLocal8Bit().constData());
        return 1;
    }
    // Prints the server's port, not the argument: with --port 0 the real number is known only
    // after open.
    std::printf("terminal-sim listening 127.0.0.1:%u log=%s\n", server.port(),
                options.logPath.toLocal8Bit().constData());
    // Output to a pipe is buffered and exec keeps running, so without the flush a waiting script
    // would not see the line.
    std::fflush(stdout);
    return app.exec();
}
