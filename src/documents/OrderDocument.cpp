/*
 * Holds one order record with its id and runs loads, saves, head updates and deletions for it one
 * at a time. An operation passes begin(), which sets the busy flag, goes to OrderStore over the
 * connection from db(), and comes back through end(), which clears the flag and sends the result
 * event. The callbacks hold a shared pointer to the document, so a std::shared_ptr must own it
 * before an operation starts. While the flag is set, replacing or clearing the record and closing
 * the connection are refused.
 */
#include "documents/OrderDocument.h"

#include "documents/DocumentId.h"
#include "platform/Clock.h"

#include <QtDebug>

namespace {
const QString kId = QStringLiteral("id");
} // namespace

OrderDocument::OrderDocument(const OrderStore::Tables& tables) : m_tables(tables) {}

OrderDocument::~OrderDocument() = default;

std::shared_ptr<StatementChain> OrderDocument::db()
{
    if (!m_db) {
        m_db = StatementChain::create();
    }
    return m_db;
}

void OrderDocument::closeConnection()
{
    if (m_busy) {
        qWarning() << "OrderDocument: closeConnection while an operation runs; refused";
        return;
    }
    // Drops this document's share of the connection; db() creates a new one when next asked.
    m_db.reset();
}

bool OrderDocument::begin(const QString& refusal, const QVariantMap& params)
{
    if (!m_busy) {
        m_busy = true;
        return true;
    }
    qWarning() << "OrderDocument: an operation is still running; refused with" << refusal;
    auto self = shared_from_this();
    // The captured pointer keeps the document alive until the posted event is sent. The flag stays
    // set, as it belongs to the operation still running.
    Clock::post([self, refusal, params] { self->dispatchEvent(CustomEvent(refusal, params)); });
    return false;
}

void OrderDocument::end(const QString& type, const QVariantMap& params)
{
    // Cleared before the event goes out, so a listener can start the next operation from its
    // handler.
    m_busy = false;
    dispatchEvent(CustomEvent(type, params));
}

void OrderDocument::_setData(const QVariant& id, std::optional<OrderData> record)
{
    if (record) {
        if (m_busy) {
            // Replacing the record under a running operation would corrupt it.
            qWarning() << "OrderDocument: _setData while an operation runs; refused";
            return;
        }
        m_record = std::move(record);
        m_id = DocumentId::stored(id);
        return;
    }
    if (!begin(QStringLiteral("orderLoadError"))) {
        return;
    }
    // Set after begin(), so a refused load leaves the current id in place.
    m_id = DocumentId::stored(id);
    auto self = shared_from_this();
    OrderStore::load(
        db(), m_tables, m_id,
        [self](const QVariantMap& head, const QVariantList& content) {
            self->m_record = OrderData{head, content};
            self->end(QStringLiteral("orderReady"));
        },
        [self] { self->end(QStringLiteral("orderLoadError")); });
}

const std::optional<OrderData>& OrderDocument::_getData() const
{
    return m_record;
}

void OrderDocument::_setID(qint64 id)
{
    m_id = id;
}

qint64 OrderDocument::_getID() const
{
    return m_id;
}

void OrderDocument::_clearData()
{
    if (m_busy) {
        qWarning() << "OrderDocument: _clearData while an operation runs; refused";
        return;
    }
    m_record.reset();
}

void OrderDocument::_orderSave()
{
    if (!m_record) {
        return;
    }
    if (!begin(QStringLiteral("orderSaveError"))) {
        return;
    }
    auto self = shared_from_this();
    OrderStore::save(
        db(), m_tables, m_record->head, m_record->content,
        [self](qint64 id) {
            self->m_id = id;
            if (self->m_record) {
                // A record saved with the id "new" takes the stored id, say 42, so the next save
                // updates head 42 instead of inserting a second one.
                self->m_record->head.insert(kId, id);
                for (QVariant& line : self->m_record->content) {
                    QVariantMap row = line.toMap();
                    row.insert(self->m_tables.link, id);
                    line = row;
                }
            }
            self->end(QStringLiteral("orderSaved"), {{QStringLiteral("orderID"), id}});
        },
        [self] { self->end(QStringLiteral("orderSaveError")); }, m_record->settlesOrder,
        m_record->head.value(QStringLiteral("order_datetime")).toString());
}

void OrderDocument::_orderUpdateHead(const QVariantMap& row)
{
    if (!begin(QStringLiteral("orderUpdateError"))) {
        return;
    }
    auto self = shared_from_this();
    OrderStore::updateHead(
        db(), m_tables, row, [self] { self->end(QStringLiteral("orderUpdated")); },
        [self] { self->end(QStringLiteral("orderUpdateError")); });
}

void OrderDocument::removeDocument(qint64 id, bool head)
{
    // Does not call begin() itself: the caller must have done so, since both callbacks finish with
    // end().
    auto self = shared_from_this();
    OrderStore::remove(
        db(), m_tables, id, head, [self] { self->end(QStringLiteral("orderDeleted")); },
        [self] { self->end(QStringLiteral("orderDeleteError")); });
}
