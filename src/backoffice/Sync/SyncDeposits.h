#pragma once

#include "backoffice/Sync/SyncStep.h"

// Pushes the cash deposits not yet synchronised.
class SyncDeposits : public SyncStep
{
public:
    void _exec() override;
};
