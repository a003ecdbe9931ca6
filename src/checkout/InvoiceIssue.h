#pragma once

#include "checkout/IssueRecords.h"

#include <QString>

#include <functional>
#include <memory>

class InvoiceHandler;
class IssueHost;
class NumberedSave;

// The issue of one invoice, step by step: number, record, save, raise, closing of the open
// order, fiscal confirmation, print and copy. A failed step shows its slide through the host
// and waits there for the user's way on. From the save until the confirmation step is left
// the invoice is held, so the background synchronisation never confirms it a second time.
class InvoiceIssue : public std::enable_shared_from_this<InvoiceIssue>
{
public:
    static std::shared_ptr<InvoiceIssue> create(IssueHost* host);
    ~InvoiceIssue();

    // Told the name of each step as the chain enters it ("numberTaken" once the number is in
    // hand, then the step methods below), so a test can stop the process at a chosen one.
    using StepObserver = std::function<void(const QString& step)>;
    static void setStepObserver(StepObserver observer);

    void invoiceCreate(const IssueRecords::Inputs& inputs);
    // Retry on the storage-error slide: the same record with the same number.
    void retrySave();
    // The invoice is stored; its number is not raised yet.
    void invoiceSaved(qint64 invoiceId);
    void orderHeadUpdated();
    void orderHeadUpdatedContinue();
    void invoiceConfirm();
    void invoiceConfirmContinue();
    void invoicePrint();
    void invoicePrintContinue();
    void invoicePrintDuplicate();

    const std::shared_ptr<InvoiceHandler>& handler() const { return m_handler; }
    qint64 invoiceId() const { return m_invoiceId; }
    bool stored() const { return m_invoiceId != 0; }
    // The inputs taken at the start; the receipt pointer stays the dialog's.
    const IssueRecords::Inputs& inputs() const { return m_inputs; }

private:
    explicit InvoiceIssue(IssueHost* host);
    void numberTaken(const QVariantMap& number);
    void numberRaised();
    static void step(const char* name);
    void stopListening();
    void release();

    IssueHost* m_host;
    IssueRecords::Inputs m_inputs;
    QString m_now;
    std::shared_ptr<InvoiceHandler> m_handler;
    std::shared_ptr<NumberedSave> m_save;
    qint64 m_invoiceId = 0;
    bool m_held = false;
};
