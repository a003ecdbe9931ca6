/*
 * Prints a delivery order a requested number of times, one copy after another. _orderPrint claims
 * the handler through begin, printCopy hands one copy to the print service and is called again
 * from its completion, and end closes the operation after the last copy or the first error.
 */
#include "documents/DeliveryOrderHandler.h"

#include "documents/DocumentPrint.h"
#include "documents/OrderPrintData.h"

std::shared_ptr<DeliveryOrderHandler> DeliveryOrderHandler::create()
{
    return std::shared_ptr<DeliveryOrderHandler>(new DeliveryOrderHandler());
}

DeliveryOrderHandler::DeliveryOrderHandler() : OrderDocument(OrderStore::deliveryOrders()) {}

void DeliveryOrderHandler::_orderPrint(bool restart, int copies)
{
    if (!m_record || !begin(QStringLiteral("orderPrintError"))) {
        return;
    }
    if (restart) {
        m_copyInHand = 0;
    }
    m_copiesAsked = copies;
    printCopy();
}

void DeliveryOrderHandler::printCopy()
{
    // Counted before the start, because the completion compares the count and may run within that
    // call.
    ++m_copyInHand;
    auto self = std::static_pointer_cast<DeliveryOrderHandler>(shared_from_this());
    DocumentPrint::start(
        DocumentPrint::storedTemplate(QStringLiteral("delivery_order")),
        OrderPrintData::deliveryOrder(*m_record),
        [self] {
            if (self->m_copyInHand >= self->m_copiesAsked || !self->m_record) {
                self->end(QStringLiteral("orderPrinted"));
                return;
            }
            // The next copy starts from the completion of the one before.
            self->printCopy();
        },
        [self](const QVariantMap& record) {
            self->end(QStringLiteral("orderPrintError"), record);
        });
}
