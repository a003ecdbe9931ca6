#pragma once

#include "Accounts.h"
#include "Faults.h"
#include "FiscalService.h"
#include "MonetaService.h"
#include "PartnerRegister.h"
#include "PushHandler.h"
#include "Sessions.h"
#include "SimOptions.h"
#include "SimStore.h"

#include <QJsonObject>
#include <QMap>

// Everything the service holds while it runs, shared by the API and the admin paths.
struct SimContext
{
    explicit SimContext(const SimOptions& o);

    SimOptions options;
    SimStore store;
    Accounts accounts;
    Sessions sessions;
    Faults faults;
    PartnerRegister partners;
    PushHandler pushes;
    FiscalService fiscal;
    MonetaService moneta;
    QJsonObject catalogue;
    QMap<QString, QString> settingsOverrides;
    QString caFile;

    static QString now(); // the service's date-time text
};
