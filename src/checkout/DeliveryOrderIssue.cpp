#include "checkout/DeliveryOrderIssue.h"

#include "checkout/DocumentNumbering.h"
#include "checkout/IssueHost.h"
#include "checkout/OpenOrderClose.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "documents/DeliveryOrderHandler.h"
#include "peripherals/Printing/Printing.h"
#include "platform/Clock.h"

namespace {
constexpr qint64 kPrintDelayMs = 100;
}

std::shared_ptr<DeliveryOrderIssue> DeliveryOrderIssue::create(IssueHost* host)
{
    return std::shared_ptr<DeliveryOrderIssue>(new DeliveryOrderIssue(host));
}

DeliveryOrderIssue::DeliveryOrderIssue(IssueHost* host) : m_host(host) {}

DeliveryOrderIssue::~DeliveryOrderIssue()
{
    stopListening();
}

void DeliveryOrderIssue::stopListening()
{
    if (m_handler) {
        m_handler->removeAllListeners(this);
    }
}

void DeliveryOrderIssue::deliveryOrderCreate(const IssueRecords::Inputs& inputs)
{
    m_host->issueProgress(QStringLiteral("print_dialog_button_saving"));
    m_inputs = inputs;
    m_now = FormatHelper::_getNow(true);
    m_handler = DeliveryOrderHandler::create();
    m_numbering = DocumentNumbering::create();
    std::weak_ptr<DeliveryOrderIssue> weak = weak_from_this();
    m_numbering->addEventListener(QStringLiteral("numberTaken"), this,
                                  [weak](const CustomEvent& e) {
                                      if (auto self = weak.lock()) {
                                          self->numberTaken(e.params());
                                      }
                                  });
    m_numbering->addEventListener(QStringLiteral("numberError"), this, [weak](const CustomEvent&) {
        if (auto self = weak.lock()) {
            self->m_number = 0;
            self->m_host->issueShow(QStringLiteral("db_error"));
        }
    });
    m_numbering->_take(DocumentNumbering::Sequence::DeliveryOrders);
}

void DeliveryOrderIssue::numberTaken(const QVariantMap& number)
{
    m_number = number.value(QStringLiteral("doc_number")).toLongLong();
    m_handler->_setData(QStringLiteral("new"),
                        IssueRecords::deliveryOrder(m_inputs, number, m_now));
    save();
}

void DeliveryOrderIssue::save()
{
    std::weak_ptr<DeliveryOrderIssue> weak = weak_from_this();
    m_handler->addEventListener(QStringLiteral("orderSaved"), this, [weak](const CustomEvent&) {
        if (auto self = weak.lock()) {
            self->deliveryOrderSaved();
        }
    });
    m_handler->addEventListener(QStringLiteral("orderSaveError"), this, [weak](const CustomEvent&) {
        if (auto self = weak.lock()) {
            self->stopListening();
            self->m_host->issueShow(QStringLiteral("db_error"));
        }
    });
    m_handler->_orderSave();
}

void DeliveryOrderIssue::retrySave()
{
    if (m_stored) {
        return;
    }
    m_host->issueProgress(QStringLiteral("print_dialog_button_saving"));
    if (m_number == 0 || !m_handler) {
        deliveryOrderCreate(m_inputs);
        return;
    }
    save();
}

void DeliveryOrderIssue::deliveryOrderSaved()
{
    stopListening();
    m_stored = true;
    DocumentNumbering::_raise(DocumentNumbering::Sequence::DeliveryOrders, m_number);
    std::weak_ptr<DeliveryOrderIssue> weak = weak_from_this();
    OpenOrderClose::run(m_inputs.receipt, [weak] {
        if (auto self = weak.lock()) {
            self->deliveryOrder_orderHeadUpdated();
        }
    });
}

void DeliveryOrderIssue::deliveryOrder_orderHeadUpdated()
{
    deliveryOrder_orderHeadUpdated_orderHeadUpdatedContinue();
}

void DeliveryOrderIssue::deliveryOrder_orderHeadUpdated_orderHeadUpdatedContinue()
{
    if (!Printing::printerSetUp() ||
        Settings::integer(QStringLiteral("delivery_orders_print_copies")) == 0) {
        deliveryOrderPrintContinue();
        return;
    }
    deliveryOrderPrint();
}

void DeliveryOrderIssue::deliveryOrderPrint()
{
    m_host->issueProgress(QStringLiteral("print_dialog_button_printing"));
    std::weak_ptr<DeliveryOrderIssue> weak = weak_from_this();
    m_handler->addEventListener(QStringLiteral("orderPrinted"), this, [weak](const CustomEvent&) {
        if (auto self = weak.lock()) {
            self->deliveryOrderPrintedComplete();
        }
    });
    m_handler->addEventListener(QStringLiteral("orderPrintError"), this,
                                [weak](const CustomEvent& e) {
                                    if (auto self = weak.lock()) {
                                        self->deliveryOrderPrintError(e.params());
                                    }
                                });
    const int copies =
        static_cast<int>(Settings::integer(QStringLiteral("delivery_orders_print_copies")));
    Clock::setTimeout(kPrintDelayMs, [weak, copies] {
        if (auto self = weak.lock()) {
            self->m_handler->_orderPrint(true, copies);
        }
    });
}

void DeliveryOrderIssue::deliveryOrderPrintedComplete()
{
    stopListening();
    deliveryOrderPrintContinue();
}

void DeliveryOrderIssue::deliveryOrderPrintError(const QVariantMap& params)
{
    stopListening();
    m_host->issueShow(QStringLiteral("print_error"),
                      {{QStringLiteral("printer_type"), params.value(QStringLiteral("type"))}});
}

void DeliveryOrderIssue::deliveryOrderPrintContinue()
{
    m_host->issueEnd();
}
