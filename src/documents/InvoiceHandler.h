#pragma once

#include "core/EventSource.h"
#include "documents/InvoiceData.h"
#include "documents/StatementChain.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The one place where invoices are written to and read from the local database, and where
// they get their fiscal data. A handler holds at most one invoice and runs one operation at a
// time on its own database connection; every operation ends with an event on the handler:
//   save         "invoiceSaved" {invoiceID}      or "invoiceSaveError" {}
//   load         "invoiceReady" {}               or "invoiceLoadError" {}
//   head update  "invoiceUpdated" {}             or "invoiceUpdateError" {}
//   event        "eventSaved" {}                 or "eventSaveError" {}
//   full void    "invoiceVoided" {invoiceID}     or "invoiceVoidError" {}
//   confirmation "invoiceConfirmed" {}, "invoiceConfirmFailed" {...} or "invoiceConfirmError";
//                a failing head update or event of a confirmed invoice ends it with
//                "invoiceUpdateError" or "eventSaveError" instead
//   print, copy  "invoicePrinted" {}             or "invoicePrintError" {type, error, msg};
//                a printed invoice whose event cannot be stored ends with "eventSaveError"
// A save is one transaction: head, lines, payments, references and its "create" event are all
// stored or none is. An operation started while another runs is refused with its error event.
class InvoiceHandler : public EventSource, public std::enable_shared_from_this<InvoiceHandler>
{
public:
    static std::shared_ptr<InvoiceHandler> create();
    ~InvoiceHandler();

    // "new" or an empty id takes the record as the held one; any other id loads that invoice.
    void _setData(const QVariant& id, std::optional<InvoiceData> record = std::nullopt);
    const std::optional<InvoiceData>& _getData() const;
    void _setID(qint64 id);
    qint64 _getID() const;
    void _clearData();

    void _invoiceSave();
    // Updates the given columns of the existing row with the row's `id`; never inserts.
    void _invoiceUpdateHead(const QVariantMap& row);
    void _eventSave(const QString& type, const QString& note = {}, qint64 optionalId = 0,
                    const QString& optionalValue = {});
    // A full void in one transaction: the "void" event with `reason` on the invoice whose head
    // is `voidedHead`, the held record saved as its reversal with its "create" event, and
    // `voided_full` 1 on both. The voided row must still have `voided_full` 0, so a stale
    // view never voids twice; any failure stores none of it. The reversal becomes the held
    // record, as after a save.
    void _invoiceVoidFull(const QVariantMap& voidedHead, const QString& reason);

    // Fiscal data; both answer at once and leave the held record alone.
    static QString _fursGenerateZoi(const QString& issueTime, qint64 invoiceNumber,
                                    const QString& premisePrefix, const QString& devicePrefix,
                                    double total);
    static QString _fursGenerateQRcode(const QString& zoi, const QString& issueTime);
    void _fursInvoiceConfirm(bool delayed = false);
    static bool fursVerifyCode(const QString& text);

    // The first print and a copy: "invoicePrinted" {} once the "print" or "print_copy" event
    // is stored, "invoicePrintError" with the print service's record (no event is logged and
    // a failed copy keeps its number for the retry), or "eventSaveError" when the event
    // cannot be stored. Without a held record nothing happens.
    void _invoicePrint();
    void _invoicePrintCopy(const QString& note = {});
    // The values of the print template "invoice" for `record` with the copy count held;
    // `record` becomes the held record.
    QVariantMap invoicePrintPrepareData(const InvoiceData& record);

    // Held values the print operations use.
    int copyCount() const { return m_copyCount; }
    bool delayed() const { return m_delayed; }
    const QString& eventNote() const { return m_eventNote; }
    void setEventNote(const QString& note) { m_eventNote = note; }
    const QJsonObject& lastFursData() const { return m_lastFursData; }
    const QVariantMap& lastEvent() const { return m_lastEvent; }

    static QString connectionErrorText();

    // Invoices whose fiscal confirmation someone (the checkout) has in hand: the invoice
    // synchronisation leaves them alone until they are released.
    static void holdConfirmation(qint64 invoiceId);
    static void releaseConfirmation(qint64 invoiceId);
    static bool isConfirmationHeld(qint64 invoiceId);

private:
    InvoiceHandler();

    using Done = std::function<void(bool ok)>;

    bool begin(const QString& refusalEvent, const QVariantMap& refusalParams = {});
    void end(const QString& type, const QVariantMap& params = {});

    // The statements of a save, inside its transaction; runs on the database worker, so it
    // works only on its arguments.
    static bool writeInvoice(SQLiteBatch& batch, InvoiceData record, QVariantMap event);
    // Within a transaction: the event numbered after the invoice's last one and inserted; the
    // stored row, or nothing when a statement failed.
    static std::optional<QVariantMap> writeEvent(SQLiteBatch& batch, QVariantMap event);
    void storeEvent(qint64 invoiceId, QVariantMap event, std::function<void(QVariantMap)> ok,
                    std::function<void()> fail);
    QVariantMap makeEvent(const QVariantMap& head, const QString& type, const QString& note,
                          qint64 optionalId, const QString& optionalValue) const;
    void updateHead(const QVariantMap& row, Done done);

    void print(const QString& eventType);

    void confirmRequest();
    void confirmReply(const CustomEvent& event);
    void confirmStore(const QVariantMap& payload);
    void stopListeningToApi();
    void confirmError();

    std::shared_ptr<StatementChain> m_db;
    std::optional<InvoiceData> m_record;
    qint64 m_id = 0;
    int m_copyCount = 0;
    bool m_delayed = false;
    QString m_eventNote;
    QJsonObject m_lastFursData;
    QVariantMap m_lastEvent;
    bool m_busy = false;
};
