#pragma once

#include "documents/DeliveryOrderData.h"
#include "documents/OrderDocument.h"

#include <memory>

// Stores, loads and prints one delivery order (`delivery_orders`, `delivery_orders_content`);
// one handler per job, with the operations and events of OrderDocument.
class DeliveryOrderHandler : public OrderDocument
{
public:
    static std::shared_ptr<DeliveryOrderHandler> create();

private:
    DeliveryOrderHandler();
};
