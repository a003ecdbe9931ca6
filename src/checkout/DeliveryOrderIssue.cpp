/*
 * Issues a delivery order as a chain of callbacks in which each step starts from the answer to the
 * one before. deliveryOrderCreate describes the save to a NumberedSave, which calls back for the
 * record, the saving and the step after it; then the open order is closed, the copies are printed
 * and the host is told of the end. One handler carries the record from saving through printing.
 * The callbacks into this object go through a weak pointer, so they don't keep it alive.
 */
#include "checkout/DeliveryOrderIssue.h"

#include "checkout/DocumentNumbering.h"
#include "checkout/IssueHost.h"
#include "checkout/NumberedSave.h"
#include "checkout/OpenOrderClose.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "core/WhileAlive.h"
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
    // The save callback holds the handler too, so the handler can outlive this object; listeners
    // keyed by `this` must not stay on it.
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
    // The time is fixed before a number is asked for, and numberTaken puts this same value into
    // the record.
    m_now = FormatHelper::_getNow(true);
    m_handler = DeliveryOrderHandler::create();
    const std::weak_ptr<DeliveryOrderIssue> weak = weak_from_this();
    NumberedSave::Document document;
    document.sequence = DocumentNumbering::Sequence::DeliveryOrders;
    document.handler = m_handler;
    document.savedEvent = QStringLiteral("orderSaved");
    document.saveErrorEvent = QStringLiteral("orderSaveError");
    document.record = whileAliveCall(weak, &DeliveryOrderIssue::numberTaken);
    document.save = [handler = m_handler] { handler->_orderSave(); };
    document.raised = whileAliveCall(weak, &DeliveryOrderIssue::deliveryOrderSaved);
    m_save = NumberedSave::create(m_host, std::move(document));
    m_save->take();
}

void DeliveryOrderIssue::numberTaken(const QVariantMap& number)
{
    m_handler->_setData(QStringLiteral("new"),
                        IssueRecords::deliveryOrder(m_inputs, number, m_now));
}

void DeliveryOrderIssue::retrySave()
{
    // Without a save to repeat, or when it declines, the issue starts over from the kept inputs,
    // with a new handler and a new time.
    if (!m_save || !m_save->retry()) {
        deliveryOrderCreate(m_inputs);
    }
}

bool DeliveryOrderIssue::stored() const
{
    return m_save && m_save->stored();
}

void DeliveryOrderIssue::deliveryOrderSaved()
{
    OpenOrderClose::run(
        m_inputs.receipt,
        whileAliveCall(weak_from_this(), &DeliveryOrderIssue::deliveryOrder_orderHeadUpdated));
}

void DeliveryOrderIssue::deliveryOrder_orderHeadUpdated()
{
    deliveryOrder_orderHeadUpdated_orderHeadUpdatedContinue();
}

void DeliveryOrderIssue::deliveryOrder_orderHeadUpdated_orderHeadUpdatedContinue()
{
    // Zero copies counts as no printing: the chain goes straight to its end without a printing
    // message.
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
    const std::weak_ptr<DeliveryOrderIssue> weak = weak_from_this();
    m_handler->addEventListener(
        QStringLiteral("orderPrinted"), this,
        whileAlive(weak, &DeliveryOrderIssue::deliveryOrderPrintedComplete));
    m_handler->addEventListener(QStringLiteral("orderPrintError"), this,
                                whileAlive(weak, &DeliveryOrderIssue::deliveryOrderPrintError));
    // Read before the delay, so a change of the setting within those 100 ms doesn't affect this
    // print.
    const int copies =
        static_cast<int>(Settings::integer(QStringLiteral("delivery_orders_print_copies")));
    Clock::setTimeout(kPrintDelayMs, whileAliveCall(weak, [copies](DeliveryOrderIssue& self) {
                          self.m_handler->_orderPrint(true, copies);
                      }));
}

void DeliveryOrderIssue::deliveryOrderPrintedComplete()
{
    // Both print listeners go together; otherwise a repeated print on the same handler would add
    // to the ones left here.
    stopListening();
    deliveryOrderPrintContinue();
}

void DeliveryOrderIssue::deliveryOrderPrintError(const QVariantMap& params)
{
    // The chain stops at the message: issueEnd is not called from here, and the stored order stays
    // as it is.
    stopListening();
    m_host->issueShow(QStringLiteral("print_error"),
                      {{QStringLiteral("printer_type"), params.value(QStringLiteral("type"))}});
}

void DeliveryOrderIssue::deliveryOrderPrintContinue()
{
    m_host->issueEnd();
}
