#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Command line of the simulator:
//   backoffice-sim --port N --data DIR [--catalogue N] [--user U] [--password P] [--code C]
//                  [--session-ttl SECONDS] [--moneta-polls N] [--moneta-outcome O]
//                  [--moneta-validity SECONDS] [--fault ACTION=KIND[:PARAM][*TIMES]]...
//                  [--set KEY=VALUE]...
//                  [--refusal-status 0|1]
struct SimOptions
{
    quint16 port = 0;
    QString dataDir;
    int catalogue = 0; // 0: the demo catalogue; N: N generated articles
    QString user = QStringLiteral("demo@zelvik.example");
    QString password = QStringLiteral("demo");
    QString code = QStringLiteral("DEMO2026");
    int sessionTtlSec = 1800;
    int monetaPolls = 2;
    QString monetaOutcome = QStringLiteral("payed");
    int monetaValiditySec = 180;
    QStringList faults;              // as given, parsed by Faults
    QMap<QString, QString> settings; // overrides of flat get_settings fields
    // The envelope status of a refused registration or activation (its data says why).
    int refusalStatus = 1;

    // False with `error` set when the arguments cannot be used.
    static bool parse(const QStringList& args, SimOptions& out, QString& error);
};
