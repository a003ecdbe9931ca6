#pragma once

#include "backoffice/Sync/SyncStep.h"

// Pushes the delivery orders not yet synchronised, each with its lines.
class SyncDeliveryOrders : public SyncStep
{
public:
    void _exec() override;
};
