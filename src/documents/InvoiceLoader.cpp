/*
 * Reads a stored invoice through a fixed chain of database queries, in which each result callback
 * fills part of the record and starts the next step. The chain runs from the head through lines,
 * payments, transaction details and references to the copy count. The callbacks hold the loader by
 * shared pointer, so no caller has to own it while it runs. A failed query ends the chain through
 * the fail callback, so a partly filled record is never handed out.
 */
#include "documents/InvoiceLoader.h"

namespace {
// Column of a payment row matched against `reference_id` in payment_transactions; when it is
// empty, the payment has no transaction to look up.
const QString kRefKey = QStringLiteral("payment_type_doc_connect_value");
} // namespace

void InvoiceLoader::load(std::shared_ptr<StatementChain> db, qint64 id, Done ok,
                         StatementChain::Fail fail)
{
    // The loader must belong to a shared pointer before head() runs, because shared_from_this()
    // needs an owner. The constructor is private, so std::make_shared cannot call it. This
    // temporary pointer ends with the statement; from then on the copies of `self` in the query
    // callbacks keep the loader alive.
    std::shared_ptr<InvoiceLoader>(
        new InvoiceLoader(std::move(db), id, std::move(ok), std::move(fail)))
        ->head();
}

InvoiceLoader::InvoiceLoader(std::shared_ptr<StatementChain> db, qint64 id, Done ok,
                             StatementChain::Fail fail)
    : m_db(std::move(db)), m_id(id), m_ok(std::move(ok)),
      m_fail(std::move(fail)), m_byInvoice{{QStringLiteral("invoice_id"), id}}
{
    // A loaded invoice always has the member, empty when it refers to nothing.
    m_record.references = QVariantList();
}

void InvoiceLoader::head()
{
    auto self = shared_from_this();
    m_db->query(
        QStringLiteral("SELECT * FROM invoices WHERE id = :id"), {{QStringLiteral("id"), m_id}},
        [self](const QVariantList& rows) {
            // A missing head is a failure, while the later steps accept an empty result: an
            // invoice may have no payments or references.
            if (rows.isEmpty()) {
                self->m_fail();
                return;
            }
            self->m_record.head = rows.first().toMap();
            self->lines();
        },
        m_fail);
}

void InvoiceLoader::lines()
{
    auto self = shared_from_this();
    m_db->query(
        QStringLiteral("SELECT * FROM invoices_content WHERE invoice_id = :invoice_id "
                       "ORDER BY order_num ASC, id ASC"),
        m_byInvoice,
        [self](const QVariantList& rows) {
            self->m_record.content = rows;
            self->payments();
        },
        m_fail);
}

void InvoiceLoader::payments()
{
    auto self = shared_from_this();
    m_db->query(
        QStringLiteral("SELECT * FROM invoices_payments WHERE invoice_id = :invoice_id "
                       "ORDER BY order_num ASC, id ASC"),
        m_byInvoice,
        [self](const QVariantList& rows) {
            self->m_record.payments = rows;
            self->transactions(0);
        },
        m_fail);
}

// Payment by payment, the first non-void transaction with the payment's reference.
void InvoiceLoader::transactions(int index)
{
    const QVariantList& pays = m_record.payments;
    // Skips payments without a reference. With the references "", "A", "" the loop stops at index
    // 1 and queries "A"; the next call starts at 2, runs to 3 and moves on to references().
    while (index < pays.size() && pays.at(index).toMap().value(kRefKey).toString().isEmpty()) {
        ++index;
    }
    if (index >= pays.size()) {
        references();
        return;
    }
    auto self = shared_from_this();
    m_db->query(
        QStringLiteral("SELECT id, type FROM payment_transactions "
                       "WHERE reference_id = :reference AND status = :status "
                       "ORDER BY id ASC LIMIT 1"),
        {{QStringLiteral("reference"), pays.at(index).toMap().value(kRefKey).toString()},
         {QStringLiteral("status"), 1}},
        [self, index](const QVariantList& rows) {
            if (rows.isEmpty()) {
                self->transactions(index + 1);
                return;
            }
            self->detail(rows.first().toMap(), index);
        },
        m_fail);
}

void InvoiceLoader::detail(const QVariantMap& transaction, int index)
{
    const QString type = transaction.value(QStringLiteral("type")).toString();
    QString table;
    // The table name is chosen from fixed literals because a placeholder can bind a value but not
    // a table name. A transaction of another type adds no details, and the chain goes on with the
    // next payment.
    if (type == QLatin1String("bankart_terminal")) {
        table = QStringLiteral("payment_transactions_bankart");
    } else if (type == QLatin1String("monetaAPI")) {
        table = QStringLiteral("payment_transactions_moneta");
    } else {
        transactions(index + 1);
        return;
    }
    auto self = shared_from_this();
    m_db->query(
        QStringLiteral("SELECT * FROM %1 WHERE payment_trans_id = :trans ORDER BY id ASC LIMIT 1")
            .arg(table),
        {{QStringLiteral("trans"), transaction.value(QStringLiteral("id"))}},
        [self, type, index](const QVariantList& rows) {
            if (!rows.isEmpty()) {
                QVariantMap found = rows.first().toMap();
                // Rows of both tables land in one list, so this added key is what tells
                // InvoicePrintData::build which receipt to make.
                found.insert(QStringLiteral("payment_system"), type);
                self->m_record.transactions.append(found);
            }
            self->transactions(index + 1);
        },
        m_fail);
}

void InvoiceLoader::references()
{
    auto self = shared_from_this();
    m_db->query(
        QStringLiteral("SELECT * FROM invoices_void_references WHERE invoice_id = :invoice_id "
                       "ORDER BY order_num ASC, id ASC"),
        m_byInvoice,
        [self](const QVariantList& rows) {
            self->m_record.references = rows;
            self->copies();
        },
        m_fail);
}

void InvoiceLoader::copies()
{
    auto self = shared_from_this();
    QVariantMap values = m_byInvoice;
    // The first print has a different event type and is not counted: one print and two copies give
    // 2.
    values.insert(QStringLiteral("type"), QStringLiteral("print_copy"));
    m_db->query(
        QStringLiteral("SELECT COUNT(*) AS n FROM invoices_events "
                       "WHERE invoice_id = :invoice_id AND event_type = :type"),
        values,
        [self](const QVariantList& rows) {
            const int count =
                rows.isEmpty() ? 0 : rows.first().toMap().value(QStringLiteral("n")).toInt();
            self->m_ok(self->m_record, count);
        },
        m_fail);
}
