#pragma once

#include "backoffice/Sync/SyncStep.h"

// Pushes the closed shifts not yet synchronised (an open shift waits for its closing).
class SyncShifts : public SyncStep
{
public:
    void _exec() override;
};
