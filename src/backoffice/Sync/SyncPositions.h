#pragma once

#include "backoffice/Sync/SyncStep.h"

// Replaces the positions table with the back office's positions.
class SyncPositions : public SyncStep
{
public:
    void _exec() override;
};
