#pragma once

#include "checkout/IssueRecords.h"

#include <memory>

class DeliveryOrderHandler;
class DocumentNumbering;
class IssueHost;

// The issue of one delivery order: number, record, save, raise, closing of the open order,
// the print in the set number of copies, then the invoice's ending.
class DeliveryOrderIssue : public std::enable_shared_from_this<DeliveryOrderIssue>
{
public:
    static std::shared_ptr<DeliveryOrderIssue> create(IssueHost* host);
    ~DeliveryOrderIssue();

    void deliveryOrderCreate(const IssueRecords::Inputs& inputs);
    void retrySave();
    void deliveryOrderSaved();
    void deliveryOrder_orderHeadUpdated();
    void deliveryOrder_orderHeadUpdated_orderHeadUpdatedContinue();
    void deliveryOrderPrint();
    void deliveryOrderPrintedComplete();
    void deliveryOrderPrintError(const QVariantMap& params);
    void deliveryOrderPrintContinue();

    const std::shared_ptr<DeliveryOrderHandler>& handler() const { return m_handler; }
    bool stored() const { return m_stored; }

private:
    explicit DeliveryOrderIssue(IssueHost* host);
    void numberTaken(const QVariantMap& number);
    void save();
    void stopListening();

    IssueHost* m_host;
    IssueRecords::Inputs m_inputs;
    QString m_now;
    std::shared_ptr<DocumentNumbering> m_numbering;
    std::shared_ptr<DeliveryOrderHandler> m_handler;
    qint64 m_number = 0;
    bool m_stored = false;
};
