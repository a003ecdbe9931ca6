#pragma once

#include "documents/OrderData.h"

// One delivery order as the checkout builds it and the delivery-order handler stores, loads
// and prints it: the same two members as an open order, over `delivery_orders` and
// `delivery_orders_content` (whose lines name their head in `delivery_order_id`).
using DeliveryOrderData = OrderData;
