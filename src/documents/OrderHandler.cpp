/*
 * Forwards static calls to a single OpenOrder, which is the shared document logic bound to the
 * open-order tables plus deletion and printing. The object is created on first use, and listeners,
 * record, id and connection belong to it, so callers anywhere in the application see the same
 * state. Deletion and printing use the same begin() and end() pair as loading and saving, so these
 * operations exclude each other.
 */
#include "documents/OrderHandler.h"

#include "documents/DocumentPrint.h"
#include "documents/OrderDocument.h"
#include "documents/OrderPrintData.h"

namespace {

class OpenOrder : public OrderDocument
{
public:
    OpenOrder() : OrderDocument(OrderStore::orders()) {}

    void remove(qint64 id, bool head, bool content)
    {
        if (!begin(QStringLiteral("orderDeleteError"))) {
            return;
        }
        // A later save or printout needs a record set or loaded first.
        m_id = id;
        // Reset directly, because _clearData refuses while begin() has the document marked as
        // busy.
        m_record.reset();
        if (!head && !content) {
            end(QStringLiteral("orderDeleted"));
            return;
        }
        removeDocument(id, head);
    }

    void print()
    {
        // The record is tested first: begin() must not run when nothing will follow, or the
        // document would stay busy with no end() to release it.
        if (!m_record || !begin(QStringLiteral("orderPrintError"))) {
            return;
        }
        auto self = shared_from_this();
        // The values are built from the record here, before the printout starts; the document
        // stays busy until one of the two callbacks arrives.
        DocumentPrint::start(
            DocumentPrint::storedTemplate(QStringLiteral("order")),
            OrderPrintData::order(*m_record), [self] { finished(self, "orderPrinted", {}); },
            [self](const QVariantMap& record) { finished(self, "orderPrintError", record); });
    }

private:
    static void finished(const std::shared_ptr<OrderDocument>& self, const char* type,
                         const QVariantMap& params)
    {
        // shared_from_this() yields the base type, and the protected end() can be called from here
        // only through an OpenOrder, hence the cast.
        static_cast<OpenOrder&>(*self).end(QLatin1String(type), params);
    }
};

OpenOrder& order()
{
    // Held by a shared pointer although it is never handed out, since shared_from_this() in the
    // operations needs an owning one.
    static const std::shared_ptr<OpenOrder> instance = std::make_shared<OpenOrder>();
    return *instance;
}

} // namespace

void OrderHandler::addEventListener(const QString& type, const void* key,
                                    EventDispatcher::Handler fn)
{
    order().addEventListener(type, key, std::move(fn));
}

void OrderHandler::removeEventListener(const QString& type, const void* key)
{
    order().removeEventListener(type, key);
}

void OrderHandler::removeAllListeners(const void* key)
{
    order().removeAllListeners(key);
}

bool OrderHandler::dispatchEvent(CustomEvent event)
{
    return order().dispatchEvent(std::move(event));
}

bool OrderHandler::hasEventListener(const QString& type)
{
    return order().hasEventListener(type);
}

EventDispatcher& OrderHandler::dispatcher()
{
    return order().dispatcher();
}

void OrderHandler::_setData(const QVariant& id, std::optional<OrderData> record)
{
    order()._setData(id, std::move(record));
}

const std::optional<OrderData>& OrderHandler::_getData()
{
    return order()._getData();
}

void OrderHandler::_setID(qint64 id)
{
    order()._setID(id);
}

qint64 OrderHandler::_getID()
{
    return order()._getID();
}

void OrderHandler::_clearData()
{
    order()._clearData();
}

void OrderHandler::_orderSave()
{
    order()._orderSave();
}

void OrderHandler::_orderUpdateHead(const QVariantMap& row)
{
    order()._orderUpdateHead(row);
}

void OrderHandler::_orderDelete(qint64 id, bool head, bool content)
{
    order().remove(id, head, content);
}

void OrderHandler::closeConnection()
{
    order().closeConnection();
}

void OrderHandler::_orderPrint()
{
    order().print();
}
