#pragma once

#include "documents/DeliveryOrderData.h"

#include <QVariantMap>

// The values that the print templates "order" and "delivery_order" refer to.
class OrderPrintData
{
public:
    static QVariantMap order(const OrderData& record);
    static QVariantMap deliveryOrder(const DeliveryOrderData& record);
};
