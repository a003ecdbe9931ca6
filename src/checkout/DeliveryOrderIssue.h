#pragma once

#include "checkout/IssueRecords.h"

#include <memory>

class DeliveryOrderHandler;
class IssueHost;
class NumberedSave;

// The issue of one delivery order: number, record, save, raise, closing of the open order,
// the print in the set number of copies, then the invoice's ending.
class DeliveryOrderIssue : public std::enable_shared_from_this<DeliveryOrderIssue>
{
public:
    static std::shared_ptr<DeliveryOrderIssue> create(IssueHost* host);
    ~DeliveryOrderIssue();

    void deliveryOrderCreate(const IssueRecords::Inputs& inputs);
    void retrySave();
    // The delivery order is stored and its number raised.
    void deliveryOrderSaved();
    void deliveryOrder_orderHeadUpdated();
    void deliveryOrder_orderHeadUpdated_orderHeadUpdatedContinue();
    void deliveryOrderPrint();
    void deliveryOrderPrintedComplete();
    void deliveryOrderPrintError(const QVariantMap& params);
    void deliveryOrderPrintContinue();

    const std::shared_ptr<DeliveryOrderHandler>& handler() const { return m_handler; }
    bool stored() const;

private:
    explicit DeliveryOrderIssue(IssueHost* host);
    void numberTaken(const QVariantMap& number);
    void stopListening();

    IssueHost* m_host;
    IssueRecords::Inputs m_inputs;
    QString m_now;
    std::shared_ptr<DeliveryOrderHandler> m_handler;
    std::shared_ptr<NumberedSave> m_save;
};
