#include "documents/DeliveryOrderHandler.h"

std::shared_ptr<DeliveryOrderHandler> DeliveryOrderHandler::create()
{
    return std::shared_ptr<DeliveryOrderHandler>(new DeliveryOrderHandler());
}

DeliveryOrderHandler::DeliveryOrderHandler() : OrderDocument(OrderStore::deliveryOrders()) {}
