#pragma once

#include "backoffice/Sync/SyncStep.h"

#include <QList>

class InvoiceHandler;

// The invoice synchronisation: corrects stored years of issue, submits unconfirmed invoices
// again as subsequent submissions while the device belongs to a business premise, pushes the
// unsynchronised invoices with their lines, payments and references, then the events of
// invoices the back office knows. An invoice whose confirmation is held elsewhere waits.
class SyncInvoices : public SyncStep
{
public:
    SyncInvoices();
    ~SyncInvoices() override;
    void _exec() override;

private:
    void correctYears();
    void reconfirm();
    void confirmNext();
    void pushInvoices();
    void pushEvents();
    void stopListeningToHandler();

    std::shared_ptr<InvoiceHandler> m_handler;
    QList<qint64> m_unconfirmed;
    int m_confirmIndex = 0;
};
