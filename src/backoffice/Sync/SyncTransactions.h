#pragma once

#include "backoffice/Sync/SyncStep.h"

// Pushes the card and mobile payment transactions not yet synchronised, each with its
// terminal's or service's detail rows as `full_data`, together with the card terminal's
// exchange log, in one request; both sets go whenever either has rows.
class SyncTransactions : public SyncStep
{
public:
    void _exec() override;
};
