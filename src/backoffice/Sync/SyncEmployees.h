#pragma once

#include "backoffice/Sync/SyncStep.h"

// Replaces the employees table with the back office's employees.
class SyncEmployees : public SyncStep
{
public:
    void _exec() override;
};
