#pragma once

#include "backoffice/Sync/SyncStep.h"

// Replaces the print templates of the three kinds with the back office's.
class SyncPrintTemplates : public SyncStep
{
public:
    void _exec() override;
};
