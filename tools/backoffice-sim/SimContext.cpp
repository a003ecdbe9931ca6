/*
 * Builds the simulator's shared state from its options and adds the one configured account.
 * Members are built in the header's order, so `store` and `partners` must stay declared before the
 * members that take them.
 */
#include "SimContext.h"

#include "DemoCatalogue.h"
#include "DemoData.h"
#include "platform/Clock.h"

SimContext::SimContext(const SimOptions& o)
    : options(o), sessions(o.sessionTtlSec), partners(store), pushes(store, partners),
      fiscal(store), moneta(store, o.monetaPolls, o.monetaOutcome, o.monetaValiditySec),
      catalogue(o.catalogue > 0 ? DemoCatalogue::generated(o.catalogue) : DemoCatalogue::demo()),
      settingsOverrides(o.settings)
{
    accounts.add(o.user, o.password, o.code, QStringLiteral("Demo uporabnik"),
                 QStringLiteral("Kavarna Žlahtna zrna d.o.o."));
}

QString SimContext::now()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
