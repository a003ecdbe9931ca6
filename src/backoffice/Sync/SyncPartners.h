#pragma once

#include "backoffice/Sync/SyncStep.h"

// Partners travel both ways: the ones created or edited here are pushed first, then the ones
// the back office changed since the last pull are merged in by their sync key.
class SyncPartners : public SyncStep
{
public:
    void _exec() override;

    // The pull window's next start: the latest change time of the reply less one second, on the
    // back office's clock; an empty text when the reply names none (the step then takes the
    // device's time).
    static QString nextLastSync(const QVariantList& partners);

private:
    void pullPartners();
    void mergePartners(const QVariantList& partners);
};
