#pragma once

#include "documents/InvoiceData.h"
#include "documents/StatementChain.h"

#include <functional>
#include <memory>

// Reads one stored invoice: head, lines, payments, the card and mobile details of its
// payments, references and the number of copies printed. An id without a head row fails.
class InvoiceLoader : public std::enable_shared_from_this<InvoiceLoader>
{
public:
    using Done = std::function<void(const InvoiceData& record, int copyCount)>;

    static void load(std::shared_ptr<StatementChain> db, qint64 id, Done ok,
                     StatementChain::Fail fail);

private:
    InvoiceLoader(std::shared_ptr<StatementChain> db, qint64 id, Done ok,
                  StatementChain::Fail fail);

    void head();
    void lines();
    void payments();
    void transactions(int index);
    void detail(const QVariantMap& transaction, int index);
    void references();
    void copies();

    std::shared_ptr<StatementChain> m_db;
    qint64 m_id;
    Done m_ok;
    StatementChain::Fail m_fail;
    QVariantMap m_byInvoice;
    InvoiceData m_record;
};
