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

    // Prints the held record `copies` times in a row with the template "delivery_order"
    // (0 or 1: once): "orderPrinted" {} after the last copy, or "orderPrintError" with the
    // print service's record, after which no further copy is printed. `restart` counts the
    // copies from the first again. Nothing without a held record.
    void _orderPrint(bool restart = true, int copies = 2);

    int copyInHand() const { return m_copyInHand; }

private:
    DeliveryOrderHandler();
    void printCopy();

    int m_copiesAsked = 0;
    int m_copyInHand = 0;
};
