/*
 * Keeps one invoice in memory and stores, loads, voids, prints and fiscally confirms it. An
 * operation claims the handler with begin, does its work through callbacks that hold a shared
 * pointer to it, and reports by an event once the busy flag is released. Database writes that
 * belong together run as one transaction on a worker, from copies made beforehand, and the held
 * record, id and last event change after it succeeds. Confirmation takes three steps: a connection
 * check, the request, and storing the identifier that came back.
 */
#include "documents/InvoiceHandler.h"

#include "backoffice/ApiResponse.h"
#include "backoffice/ZelvikAPI.h"
#include "core/FormatHelper.h"
#include "core/SQLiteBatch.h"
#include "documents/DocumentId.h"
#include "documents/DocumentPrint.h"
#include "documents/FursCode.h"
#include "documents/FursData.h"
#include "documents/InvoiceLoader.h"
#include "documents/InvoicePrintData.h"
#include "documents/OrderStore.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QSet>
#include <QtDebug>

namespace {

const QString kId = QStringLiteral("id");
const QString kInvoiceId = QStringLiteral("invoice_id");
const QString kNew = QStringLiteral("new");

// Every row of a new invoice is inserted and belongs to the new head.
QVariantList asNewRows(const QVariantList& rows, qint64 invoiceId)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const QVariant& v : rows) {
        QVariantMap row = v.toMap();
        // Replaces whatever ids the row brought along, so that a row taken over from another
        // invoice does not keep pointing at it.
        row.insert(kId, kNew);
        row.insert(kInvoiceId, invoiceId);
        out.append(row);
    }
    return out;
}

// The record as stored under `id`: the head has it, and every row belongs to it.
InvoiceData withId(InvoiceData record, qint64 id)
{
    // The rows keep the id "new" even when the result becomes the held record after a save: the
    // head's number is known then, the numbers of its rows are not. Loading the invoice is the way
    // to get those.
    record.head.insert(kId, id);
    record.content = asNewRows(record.content, id);
    record.payments = asNewRows(record.payments, id);
    if (record.references) {
        record.references = asNewRows(*record.references, id);
    }
    return record;
}

// The payload's `error` counts when it is neither empty nor 0.
bool isSet(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        return false;
    }
    const QString text = v.toString().trimmed();
    if (text.isEmpty()) {
        return false;
    }
    // Numbers count by value, so "0" and "0.00" mean no error and "17" means one. Other text is an
    // error, except "false", which is what a boolean false turns into.
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (ok) {
        return n != 0;
    }
    return text != QLatin1String("false");
}

} // namespace

std::shared_ptr<InvoiceHandler> InvoiceHandler::create()
{
    // The handler must be owned by a shared pointer from the start, because its operations call
    // shared_from_this() to stay alive until their answer arrives.
    return std::shared_ptr<InvoiceHandler>(new InvoiceHandler());
}

InvoiceHandler::InvoiceHandler() : m_db(StatementChain::create()) {}

InvoiceHandler::~InvoiceHandler() = default;

QString InvoiceHandler::connectionErrorText()
{
    return QStringLiteral("Pri povezovanju na strežnik je prišlo do napake");
}

// ---- held state ----

void InvoiceHandler::_clearData()
{
    if (m_busy) {
        qWarning() << "InvoiceHandler: _clearData while an operation runs; refused";
        return;
    }
    m_record.reset();
    m_copyCount = 0;
    m_delayed = false;
    m_eventNote.clear();
}

// There are two ways through. With a new id the given record is taken over at once and no event
// follows. With a stored id `record` is ignored, the invoice is loaded, and "invoiceReady" or
// "invoiceLoadError" tells the result.
void InvoiceHandler::_setData(const QVariant& id, std::optional<InvoiceData> record)
{
    if (m_busy) {
        // Clearing the record under a running operation would corrupt it.
        qWarning() << "InvoiceHandler: _setData while an operation runs; refused";
        // The caller of a load waits for an event, and begin sends the refusal because it finds
        // the busy flag set. Setting a new record has no event, so its refusal is just logged.
        if (!DocumentId::isNew(id)) {
            begin(QStringLiteral("invoiceLoadError"));
        }
        return;
    }
    _clearData();
    if (DocumentId::isNew(id)) {
        m_record = std::move(record);
        return;
    }
    // Cannot be refused here, since the busy flag was tested above; that is why the result is not
    // looked at.
    begin(QStringLiteral("invoiceLoadError"));
    m_id = DocumentId::stored(id);
    if (m_id == 0) {
        auto self = shared_from_this();
        // Goes through Clock::post, as the refusals in begin do, instead of being dispatched from
        // inside the caller's own call.
        Clock::post([self] { self->end(QStringLiteral("invoiceLoadError")); });
        return;
    }
    auto self = shared_from_this();
    InvoiceLoader::load(
        m_db, m_id,
        [self](const InvoiceData& loaded, int copyCount) {
            // Record and copy count are set before the event, because a listener of "invoiceReady"
            // may read them straight away.
            self->m_record = loaded;
            self->m_copyCount = copyCount;
            self->end(QStringLiteral("invoiceReady"));
        },
        [self] { self->end(QStringLiteral("invoiceLoadError")); });
}

const std::optional<InvoiceData>& InvoiceHandler::_getData() const
{
    return m_record;
}

void InvoiceHandler::_setID(qint64 id)
{
    // Sets the number without loading anything. With it _eventSave can work on a stored invoice
    // when no record is held; the employee fields of the event then take their defaults.
    m_id = id;
}

qint64 InvoiceHandler::_getID() const
{
    return m_id;
}

// ---- running operations ----

bool InvoiceHandler::begin(const QString& refusalEvent, const QVariantMap& refusalParams)
{
    // A caller that gets true holds the busy flag and must give it back on each of its paths,
    // normally through end. A caller that gets false must return without calling end, which would
    // release the flag under the operation that is still running.
    if (!m_busy) {
        m_busy = true;
        return true;
    }
    qWarning() << "InvoiceHandler: an operation is still running; refused with" << refusalEvent;
    auto self = shared_from_this();
    Clock::post([self, refusalEvent, refusalParams] {
        self->dispatchEvent(CustomEvent(refusalEvent, refusalParams));
    });
    return false;
}

void InvoiceHandler::end(const QString& type, const QVariantMap& params)
{
    // Cleared before the event goes out, so that a listener can start the next operation from
    // within its handler.
    m_busy = false;
    dispatchEvent(CustomEvent(type, params));
}

// ---- save ----

void InvoiceHandler::_invoiceSave()
{
    // Without a record nothing starts and no event is sent. This test comes before begin, which
    // would otherwise leave the busy flag set.
    if (!m_record) {
        return;
    }
    if (!begin(QStringLiteral("invoiceSaveError"))) {
        return;
    }
    // The transaction works on this copy, and the same copy with its new ids becomes the held
    // record on success. After a failure the held record is as it was, ready for another attempt.
    const InvoiceData record = *m_record;
    // Made here: the group runs on the database worker and reads no clock or handler there.
    const QVariantMap firstEvent = makeEvent(record.head, QStringLiteral("create"), {}, 0, {});
    auto self = shared_from_this();
    // One transaction in one step for the whole invoice: a failure at any row leaves none of
    // it, and no lock is held while other connections of this process take their turns.
    auto work = [record, firstEvent](SQLiteBatch& batch) {
        return writeInvoice(batch, record, firstEvent);
    };
    m_db->transaction(
        std::move(work),
        [self, record](const QVariantMap& answer) {
            const qint64 id = answer.value(kInvoiceId).toLongLong();
            self->m_record = withId(record, id);
            self->m_id = id;
            self->m_lastEvent = answer.value(QStringLiteral("event")).toMap();
            // Released by hand because two events follow: a listener of "eventSaved" may already
            // start the next operation. The local `id` keeps "invoiceSaved" naming this invoice
            // even if that changes m_id.
            self->m_busy = false;
            self->dispatchEvent(CustomEvent(QStringLiteral("eventSaved")));
            self->dispatchEvent(
                CustomEvent(QStringLiteral("invoiceSaved"), {{QStringLiteral("invoiceID"), id}}));
        },
        [self] { self->end(QStringLiteral("invoiceSaveError")); });
}

// Writes a whole new invoice inside the caller's transaction, for both _invoiceSave and
// _invoiceVoidFull. The head goes first, since content, payments, references and the event need
// its number. False at any step is the signal to give up the transaction, including what the
// caller wrote before. Both parameters are copies, as ids and numbers are filled in here.
bool InvoiceHandler::writeInvoice(SQLiteBatch& batch, InvoiceData record, QVariantMap event)
{
    record.head.insert(kId, kNew);
    const auto head = batch.insert(QStringLiteral("invoices"), {record.head});
    // One head must give exactly one positive row id; without it the rows below would have no
    // invoice to belong to.
    if (!head || head->size() != 1 || head->first() <= 0) {
        return false;
    }
    const qint64 id = head->first();
    record = withId(record, id);
    if (!batch.insert(QStringLiteral("invoices_content"), record.content) ||
        !batch.insert(QStringLiteral("invoices_payments"), record.payments) ||
        !batch.insert(QStringLiteral("invoices_void_references"),
                      record.references.value_or(QVariantList()))) {
        return false;
    }
    // The invoice is new: its first event.
    event.insert(kInvoiceId, id);
    event.insert(QStringLiteral("order_num"), 1);
    if (!batch.insert(QStringLiteral("invoices_events"), {event})) {
        return false;
    }
    // A `settlesOrder` of 0 skips this step. If the order cannot be closed the invoice is given up
    // as well, so the two cannot disagree. The order is closed with the invoice's own time, not
    // the current one.
    if (record.settlesOrder > 0 &&
        !OrderStore::closeOrder(batch, record.settlesOrder,
                                record.head.value(QStringLiteral("invoice_datetime")).toString())) {
        return false;
    }
    // The success callbacks of both callers read these two keys to update the held id and the last
    // event.
    batch.setAnswer({{kInvoiceId, id}, {QStringLiteral("event"), event}});
    return true;
}

// ---- events ----

QVariantMap InvoiceHandler::makeEvent(const QVariantMap& head, const QString& type,
                                      const QString& note, qint64 optionalId,
                                      const QString& optionalValue) const
{
    // The event has no `invoice_id` or `order_num` yet: the number depends on rows already stored
    // and is settled within the transaction. The employee comes from the head passed in, so the
    // choice of head decides whose name the event bears.
    return {
        {QStringLiteral("event_type"), type},
        {QStringLiteral("event_datetime"), FormatHelper::_getNow(true)},
        {QStringLiteral("optional_id"), optionalId},
        {QStringLiteral("optional_value"), optionalValue},
        {QStringLiteral("note"), note},
        {QStringLiteral("employee_id"), head.value(QStringLiteral("employee_id"), 0)},
        {QStringLiteral("employee_code"), head.value(QStringLiteral("employee_code"), QString())},
        {QStringLiteral("employee_title"), head.value(QStringLiteral("employee_title"), QString())},
    };
}

void InvoiceHandler::storeEvent(qint64 invoiceId, QVariantMap event,
                                std::function<void(QVariantMap)> ok, std::function<void()> fail)
{
    // The busy flag is left alone here: the caller has claimed the handler and ends the operation
    // in `ok` or `fail`.
    event.insert(kInvoiceId, invoiceId);
    // Numbering and insert in one transaction, so that two writers never take the same number.
    m_db->transaction(
        [event](SQLiteBatch& batch) {
            const std::optional<QVariantMap> row = writeEvent(batch, event);
            if (!row) {
                return false;
            }
            batch.setAnswer(*row);
            return true;
        },
        [ok](const QVariantMap& stored) { ok(stored); }, [fail] { fail(); });
}

std::optional<QVariantMap> InvoiceHandler::writeEvent(SQLiteBatch& batch, QVariantMap event)
{
    const auto rows = batch.query(QStringLiteral("SELECT MAX(order_num) AS n FROM invoices_events "
                                                 "WHERE invoice_id = :invoice_id"),
                                  {{kInvoiceId, event.value(kInvoiceId)}});
    if (!rows) {
        return std::nullopt;
    }
    // MAX over no rows gives one row holding NULL, which reads as 0, so the first event gets
    // number 1; after a highest number of 4 the next is 5.
    const qint64 last =
        rows->isEmpty() ? 0 : rows->first().toMap().value(QStringLiteral("n")).toLongLong();
    event.insert(QStringLiteral("order_num"), last > 0 ? last + 1 : 1);
    if (!batch.insert(QStringLiteral("invoices_events"), {event})) {
        return std::nullopt;
    }
    // Returned with its number filled in, so that the caller holds the event as it was stored.
    return event;
}

void InvoiceHandler::_eventSave(const QString& type, const QString& note, qint64 optionalId,
                                const QString& optionalValue)
{
    if (!begin(QStringLiteral("eventSaveError"))) {
        return;
    }
    auto self = shared_from_this();
    // The busy flag is already set at this point, so the failure has to pass through end and not
    // just return.
    if (m_id <= 0) {
        qWarning() << "InvoiceHandler: _eventSave without an invoice";
        Clock::post([self] { self->end(QStringLiteral("eventSaveError")); });
        return;
    }
    const QVariantMap head = m_record ? m_record->head : QVariantMap();
    storeEvent(
        m_id, makeEvent(head, type, note, optionalId, optionalValue),
        [self](const QVariantMap& stored) {
            self->m_lastEvent = stored;
            self->end(QStringLiteral("eventSaved"));
        },
        [self] { self->end(QStringLiteral("eventSaveError")); });
}

// ---- full void ----

void InvoiceHandler::_invoiceVoidFull(const QVariantMap& voidedHead, const QString& reason)
{
    // The held record is the new invoice that does the voiding, and `voidedHead` belongs to the
    // stored invoice being voided. One transaction marks the old invoice, adds a "void" event to
    // it and stores the new one, so neither half can exist alone.
    if (!m_record) {
        return;
    }
    if (!begin(QStringLiteral("invoiceVoidError"))) {
        return;
    }
    auto self = shared_from_this();
    const qint64 voidedId = DocumentId::stored(voidedHead.value(kId));
    if (voidedId <= 0) {
        qWarning() << "InvoiceHandler: _invoiceVoidFull without a voided invoice";
        Clock::post([self] { self->end(QStringLiteral("invoiceVoidError")); });
        return;
    }
    InvoiceData record = *m_record;
    // The voiding invoice is marked as well, so the condition in the UPDATE below keeps it from
    // being voided in its turn. The mark is set on the copy and reaches the held record when the
    // transaction succeeds.
    record.head.insert(QStringLiteral("voided_full"), 1);
    // Made here: the group runs on the database worker and reads no clock or handler there.
    QVariantMap voidEvent = makeEvent(voidedHead, QStringLiteral("void"), reason, 0, {});
    voidEvent.insert(kInvoiceId, voidedId);
    const QVariantMap firstEvent = makeEvent(record.head, QStringLiteral("create"), {}, 0, {});
    auto work = [record, voidEvent, firstEvent, voidedId](SQLiteBatch& batch) {
        const QVariantMap byId{{kId, voidedId}};
        // The condition on `voided_full` lets the first void through; a second one for the same
        // invoice matches no row.
        if (!batch.query(QStringLiteral("UPDATE invoices SET voided_full = 1 "
                                        "WHERE id = :id AND voided_full = 0"),
                         byId)) {
            return false;
        }
        // An UPDATE that matches nothing still succeeds, so the number of changed rows decides: 1
        // for a first void, 0 for an unknown or already voided invoice. It has to be read before
        // the insert below, which would replace the count.
        const auto changed = batch.query(QStringLiteral("SELECT changes() AS n"));
        if (!changed || changed->isEmpty() ||
            changed->first().toMap().value(QStringLiteral("n")).toLongLong() != 1) {
            return false;
        }
        const auto last =
            batch.query(QStringLiteral("SELECT MAX(order_num) AS n FROM invoices_events "
                                       "WHERE invoice_id = :id"),
                        byId);
        if (!last) {
            return false;
        }
        QVariantMap event = voidEvent;
        const qint64 n =
            last->isEmpty() ? 0 : last->first().toMap().value(QStringLiteral("n")).toLongLong();
        // This continues the numbering of the voided invoice, for example 4 after 3, while the new
        // invoice's own events begin at 1 in writeInvoice.
        event.insert(QStringLiteral("order_num"), n > 0 ? n + 1 : 1);
        if (!batch.insert(QStringLiteral("invoices_events"), {event})) {
            return false;
        }
        // Also sets the answer, which therefore describes the new invoice and not the voided one.
        return writeInvoice(batch, record, firstEvent);
    };
    m_db->transaction(
        std::move(work),
        [self, record](const QVariantMap& answer) {
            const qint64 id = answer.value(kInvoiceId).toLongLong();
            self->m_record = withId(record, id);
            self->m_id = id;
            // This is the new invoice's "create" event; the "void" event of the other invoice is
            // not handed back, and no "eventSaved" is sent.
            self->m_lastEvent = answer.value(QStringLiteral("event")).toMap();
            self->end(QStringLiteral("invoiceVoided"), {{QStringLiteral("invoiceID"), id}});
        },
        [self] { self->end(QStringLiteral("invoiceVoidError")); });
}

// ---- head update ----

void InvoiceHandler::updateHead(const QVariantMap& row, Done done)
{
    // Neither claims nor releases the handler; it reports through `done`, and the caller does
    // both.
    const qint64 id = DocumentId::stored(row.value(kId));
    if (id == 0) {
        Clock::post([done] { done(false); });
        return;
    }
    auto self = shared_from_this();
    // The upsert would insert a row for an id that does not exist. Looking the invoice up first
    // turns that case into a failure.
    m_db->query(
        QStringLiteral("SELECT id FROM invoices WHERE id = :id"), {{kId, id}},
        [self, row, done](const QVariantList& rows) {
            if (rows.isEmpty()) {
                done(false);
                return;
            }
            self->m_db->upsert(
                QStringLiteral("invoices"), {row}, [done](qint64) { done(true); },
                [done] { done(false); });
        },
        [done] { done(false); });
}

void InvoiceHandler::_invoiceUpdateHead(const QVariantMap& row)
{
    // The row's own id selects the invoice, not m_id, and the held record is not touched. A caller
    // that needs the new values there has to set or load it again.
    if (!begin(QStringLiteral("invoiceUpdateError"))) {
        return;
    }
    auto self = shared_from_this();
    updateHead(row, [self](bool ok) {
        self->end(ok ? QStringLiteral("invoiceUpdated") : QStringLiteral("invoiceUpdateError"));
    });
}

// ---- fiscal data ----

QString InvoiceHandler::_fursGenerateZoi(const QString& issueTime, qint64 invoiceNumber,
                                         const QString& premisePrefix, const QString& devicePrefix,
                                         double total)
{
    return FursCode::zoi(FursCode::taxNumber(), issueTime, invoiceNumber, premisePrefix,
                         devicePrefix, total);
}

QString InvoiceHandler::_fursGenerateQRcode(const QString& zoi, const QString& issueTime)
{
    return FursCode::qrValue(zoi, issueTime, FursCode::taxNumber());
}

bool InvoiceHandler::fursVerifyCode(const QString& text)
{
    return FursCode::verifyCode(text);
}

void InvoiceHandler::confirmError()
{
    // The fields match those of a refused confirmation, so listeners can read all three in either
    // case.
    end(QStringLiteral("invoiceConfirmError"),
        {{QStringLiteral("error_code"), QString()},
         {QStringLiteral("error_msg"), connectionErrorText()},
         {QStringLiteral("error_uuid"), QString()}});
}

void InvoiceHandler::stopListeningToApi()
{
    // The listeners are registered under this handler's address and each holds a shared pointer to
    // it. Left in place, they would keep the handler alive and pass it the answers to later
    // requests.
    ZelvikAPI::removeAllListeners(this);
}

void InvoiceHandler::_fursInvoiceConfirm(bool delayed)
{
    const QVariantMap fixed{{QStringLiteral("error_code"), QString()},
                            {QStringLiteral("error_msg"), connectionErrorText()},
                            {QStringLiteral("error_uuid"), QString()}};
    if (!begin(QStringLiteral("invoiceConfirmError"), fixed)) {
        return;
    }
    auto self = shared_from_this();
    if (!m_record || m_id <= 0) {
        qWarning() << "InvoiceHandler: confirmation without a stored invoice";
        Clock::post([self] { self->confirmError(); });
        return;
    }
    // Remembered for the later steps: confirmRequest sends the data built here, and confirmStore
    // reads the flag again to choose the stored delay and the event type.
    m_delayed = delayed;
    m_lastFursData = FursData::build(*m_record, delayed);
    ZelvikAPI::addEventListener(QStringLiteral("checkConnectionOK"), this,
                                [self](const CustomEvent&) {
                                    self->stopListeningToApi();
                                    self->confirmRequest();
                                });
    ZelvikAPI::addEventListener(QStringLiteral("checkConnectionError"), this,
                                [self](const CustomEvent&) {
                                    self->stopListeningToApi();
                                    self->confirmError();
                                });
    // Started after both listeners are in place, so that an answer cannot be missed, however early
    // it comes.
    ZelvikAPI::_check_connection();
}

void InvoiceHandler::confirmRequest()
{
    auto self = shared_from_this();
    // All three outcomes lead to confirmReply, which tells them apart by the event's type.
    for (const QString& type :
         {QStringLiteral("complete"), QStringLiteral("error"), QStringLiteral("authError")}) {
        ZelvikAPI::addEventListener(type, this,
                                    [self](const CustomEvent& e) { self->confirmReply(e); });
    }
    const QString json =
        QString::fromUtf8(QJsonDocument(m_lastFursData).toJson(QJsonDocument::Compact));
    if (!ZelvikAPI::_call_action(QStringLiteral("invoice_furs_confirm"),
                                 {{QStringLiteral("data"), json}})) {
        // A request that could not be started counts as a connection error. The listeners go
        // first, so that no late event can end the operation a second time.
        stopListeningToApi();
        confirmError();
    }
}

void InvoiceHandler::confirmReply(const CustomEvent& event)
{
    stopListeningToApi();
    if (event.type() != QLatin1String("complete")) {
        confirmError();
        return;
    }
    const QVariant data = ApiResponse::data(event.params());
    if (data.typeId() != QMetaType::QVariantMap) {
        // Nothing to tell confirmed from refused: the invoice stays unconfirmed.
        qWarning() << "InvoiceHandler: fiscal confirmation answered without a payload";
        confirmError();
        return;
    }
    const QVariantMap payload = data.toMap();
    // An error named in the payload is a refusal and goes out as "invoiceConfirmFailed" with the
    // reply's own code, text and identifier. The other failures in this method give
    // "invoiceConfirmError" with the fixed connection text.
    if (isSet(payload.value(QStringLiteral("error")))) {
        end(QStringLiteral("invoiceConfirmFailed"),
            {{QStringLiteral("error_code"), payload.value(QStringLiteral("error_code"))},
             {QStringLiteral("error_msg"), payload.value(QStringLiteral("error_msg"))},
             {QStringLiteral("error_uuid"), payload.value(QStringLiteral("error_uuid"))}});
        return;
    }
    // Only an identifier from the authority confirms an invoice; without one it stays
    // unconfirmed and is submitted again later.
    if (payload.value(QStringLiteral("eor")).toString().trimmed().isEmpty()) {
        qWarning() << "InvoiceHandler: fiscal confirmation answered without an EOR";
        confirmError();
        return;
    }
    confirmStore(payload);
}

void InvoiceHandler::confirmStore(const QVariantMap& payload)
{
    // The identifier has been received by now, so a failure from here on is a storage failure and
    // is reported as "invoiceUpdateError". The same row supplies the UPDATE's parameters and,
    // afterwards, the values for the held head.
    const QVariantMap row{
        {kId, m_id},
        {QStringLiteral("furs_eor"), payload.value(QStringLiteral("eor")).toString()},
        {QStringLiteral("furs_delay"), m_delayed ? 1 : 0},
        {QStringLiteral("furs_confirmed"), 1}};
    // Static, so that the success callback can use it without a capture after this method has
    // returned.
    static const char* const kConfirmed[] = {"furs_eor", "furs_delay", "furs_confirmed"};
    QVariantMap head = m_record ? m_record->head : QVariantMap();
    for (const char* key : kConfirmed) {
        head.insert(QLatin1String(key), row.value(QLatin1String(key)));
    }
    QVariantMap event = makeEvent(
        head, m_delayed ? QStringLiteral("confirm_delay") : QStringLiteral("confirm"), {}, 0, {});
    event.insert(kInvoiceId, m_id);
    auto self = shared_from_this();
    // The confirmation and its event in one transaction: a crash between two would leave a
    // confirmed invoice whose confirmation its events never record.
    m_db->transaction(
        [row, event](SQLiteBatch& batch) {
            // An UPDATE for an id that is gone would succeed without changing a row; the look-up
            // makes it a failure, and no event is written for a missing invoice.
            const auto found = batch.query(QStringLiteral("SELECT id FROM invoices WHERE id = :id"),
                                           {{kId, row.value(kId)}});
            if (!found || found->isEmpty() ||
                !batch.query(QStringLiteral("UPDATE invoices SET furs_eor = :furs_eor, "
                                            "furs_delay = :furs_delay, furs_confirmed = "
                                            ":furs_confirmed WHERE id = :id"),
                             row)) {
                return false;
            }
            const std::optional<QVariantMap> stored = writeEvent(batch, event);
            if (!stored) {
                return false;
            }
            batch.setAnswer(*stored);
            return true;
        },
        [self, row](const QVariantMap& stored) {
            // The held head is marked as confirmed after the transaction has succeeded, so it does
            // not run ahead of the database.
            if (self->m_record) {
                for (const char* key : kConfirmed) {
                    self->m_record->head.insert(QLatin1String(key), row.value(QLatin1String(key)));
                }
            }
            // Three events go out in this order, and the handler stays busy until the last. An
            // operation started by a listener of the first two is refused; "invoiceConfirmed" is
            // the one to wait for.
            self->dispatchEvent(CustomEvent(QStringLiteral("invoiceUpdated")));
            self->m_lastEvent = stored;
            self->dispatchEvent(CustomEvent(QStringLiteral("eventSaved")));
            self->end(QStringLiteral("invoiceConfirmed"));
        },
        [self] { self->end(QStringLiteral("invoiceUpdateError")); });
}

// ---- printing ----

QVariantMap InvoiceHandler::invoicePrintPrepareData(const InvoiceData& record)
{
    // Makes the given record the held one as well. print passes the held record itself, so nothing
    // changes in that case.
    m_record = record;
    return InvoicePrintData::build(record, m_copyCount);
}

void InvoiceHandler::_invoicePrint()
{
    // The record is tested first: were begin called before it, returning for lack of a record
    // would leave the busy flag set.
    if (!m_record || !begin(QStringLiteral("invoicePrintError"))) {
        return;
    }
    print(QStringLiteral("print"));
}

void InvoiceHandler::_invoicePrintCopy(const QString& note)
{
    if (!m_record || !begin(QStringLiteral("invoicePrintError"))) {
        return;
    }
    m_eventNote = note;
    // Raised before the print data is built, so that the copy carries its own number: with one
    // earlier copy this one is printed as 2.
    ++m_copyCount;
    print(QStringLiteral("print_copy"));
}

void InvoiceHandler::print(const QString& eventType)
{
    const QVariantMap data = invoicePrintPrepareData(*m_record);
    // A plain print leaves out the note, which may still be there from an earlier copy.
    const QString note = eventType == QLatin1String("print_copy") ? m_eventNote : QString();
    auto self = shared_from_this();
    DocumentPrint::start(
        DocumentPrint::storedTemplate(QStringLiteral("invoice")), data,
        [self, eventType, note] {
            // Tested after printing, as an unstored invoice can be printed too. The paper is out
            // by then, so what is reported as failed is the event and not the print.
            if (self->m_id <= 0) {
                qWarning() << "InvoiceHandler: printed an invoice that is not stored";
                self->end(QStringLiteral("eventSaveError"));
                return;
            }
            // The event is stored after the print has succeeded, and "invoicePrinted" waits for
            // it. If storing fails the copy count stays raised, because that copy was printed.
            self->storeEvent(
                self->m_id,
                self->makeEvent(self->m_record ? self->m_record->head : QVariantMap(), eventType,
                                note, 0, {}),
                [self](const QVariantMap& stored) {
                    self->m_lastEvent = stored;
                    self->dispatchEvent(CustomEvent(QStringLiteral("eventSaved")));
                    self->end(QStringLiteral("invoicePrinted"));
                },
                [self] { self->end(QStringLiteral("eventSaveError")); });
        },
        [self, eventType](const QVariantMap& record) {
            if (eventType == QLatin1String("print_copy")) {
                // Takes back the number of a copy that was not printed: 2 returns to 1, and the
                // next attempt is 2 again.
                --self->m_copyCount;
            }
            self->end(QStringLiteral("invoicePrintError"), record);
        });
}

namespace {

QSet<qint64>& heldConfirmations()
{
    // One set for the whole process, shared by all handlers and created at first use. It is held
    // in memory and starts empty with each run of the program.
    static QSet<qint64> held;
    return held;
}

} // namespace

void InvoiceHandler::holdConfirmation(qint64 invoiceId)
{
    // Holds are not counted: holding the same invoice twice needs a single release.
    heldConfirmations().insert(invoiceId);
}

void InvoiceHandler::releaseConfirmation(qint64 invoiceId)
{
    heldConfirmations().remove(invoiceId);
}

bool InvoiceHandler::isConfirmationHeld(qint64 invoiceId)
{
    // _fursInvoiceConfirm does not consult the set, so whoever starts a confirmation has to ask
    // here first.
    return heldConfirmations().contains(invoiceId);
}
