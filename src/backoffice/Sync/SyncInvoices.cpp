/*
 * Prepares the invoices and pushes them in four stages, each started by the callback of the one
 * before: correct prefixes that differ from the invoice's year, submit unconfirmed invoices again,
 * push the invoices, push their events. The order matters: corrected rows are marked as not
 * synchronised so that the push picks them up, and events go out only for invoices that have a
 * remote id. Confirmations run one at a time through a single handler, whose listeners are cleared
 * between uses.
 */
#include "backoffice/Sync/SyncInvoices.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/WhileAlive.h"
#include "documents/InvoiceHandler.h"

namespace {

const QStringList kConfirmOutcomes = {
    QStringLiteral("invoiceConfirmed"), QStringLiteral("invoiceConfirmFailed"),
    QStringLiteral("invoiceConfirmError"), QStringLiteral("invoiceUpdateError"),
    QStringLiteral("eventSaveError")};

// Serves twice: it keeps such invoices out of the list to confirm and, as the skip rule of the
// push, out of the request.
bool held(const QVariantMap& row)
{
    return InvoiceHandler::isConfirmationHeld(row.value(QStringLiteral("id")).toLongLong());
}

} // namespace

SyncInvoices::SyncInvoices() : m_handler(InvoiceHandler::create()) {}

SyncInvoices::~SyncInvoices()
{
    // The listeners are registered under this object's address, so they have to go before the
    // object does.
    stopListeningToHandler();
}

void SyncInvoices::stopListeningToHandler()
{
    m_handler->removeAllListeners(this);
}

void SyncInvoices::_exec()
{
    status(QStringLiteral("sync_invoices"));
    correctYears();
}

// An invoice dated 2024-01-02 with prefix "2023" gets "2024" and is queued to be sent again. A
// NULL prefix is not selected, because a comparison with NULL is not true in SQL.
void SyncInvoices::correctYears()
{
    query(QStringLiteral("SELECT id, substr(invoice_datetime, 1, 4) AS year FROM invoices WHERE "
                         "doc_prefix <> substr(invoice_datetime, 1, 4) "
                         "ORDER BY invoice_datetime ASC, id ASC"),
          {}, [this](const QVariantList& rows) {
              if (rows.isEmpty()) {
                  reconfirm();
                  return;
              }
              // Each invoice with its events is corrected whole or not at all.
              transaction(
                  [rows](SQLiteBatch& batch) {
                      for (const QVariant& v : rows) {
                          const QVariantMap r = v.toMap();
                          const QVariantMap values{{QStringLiteral("id"), r.value("id")},
                                                   {QStringLiteral("year"), r.value("year")}};
                          // The remote id goes back to 0 as well, which holds the invoice's events
                          // back in pushEvents until the invoice has a new one.
                          if (!batch.query(QStringLiteral("UPDATE invoices SET doc_prefix = :year, "
                                                          "synced = 0, synced_remote_id = 0, "
                                                          "synced_datetime = '0000-00-00 00:00:00' "
                                                          "WHERE id = :id"),
                                           values) ||
                              !batch.query(
                                  QStringLiteral("UPDATE invoices_events SET synced = 0, "
                                                 "synced_remote_id = 0, synced_datetime = "
                                                 "'0000-00-00 00:00:00' WHERE invoice_id = :id"),
                                  {{QStringLiteral("id"), r.value("id")}})) {
                              // One failed statement undoes the corrections of all the rows, since
                              // they share the transaction; the step then fails and nothing is
                              // pushed.
                              return false;
                          }
                      }
                      return true;
                  },
                  [this](bool ok, const QVariantMap&) {
                      if (!ok) {
                          fail();
                          return;
                      }
                      reconfirm();
                  });
          });
}

// Without a nonzero `bp_id` no invoice is submitted and the step goes straight to the push.
void SyncInvoices::reconfirm()
{
    if (!Settings::isNonZero(SettingsKeys::bp_id)) {
        pushInvoices();
        return;
    }
    query(QStringLiteral("SELECT id FROM invoices WHERE furs = 1 AND furs_confirmed = 0 "
                         "ORDER BY invoice_datetime ASC, id ASC"),
          {}, [this](const QVariantList& rows) {
              m_unconfirmed.clear();
              for (const QVariant& r : rows) {
                  if (!held(r.toMap())) {
                      m_unconfirmed << r.toMap().value(QStringLiteral("id")).toLongLong();
                  }
              }
              if (m_unconfirmed.isEmpty()) {
                  pushInvoices();
                  return;
              }
              status(QStringLiteral("confirming_invoices"));
              m_confirmIndex = 0;
              confirmNext();
          });
}

// Works on one invoice and returns; the handler's events bring control back here. Each path that
// moves on raises the index first, so the list is walked once and its end leads to the push.
void SyncInvoices::confirmNext()
{
    // A handler's event may arrive after the step has ended, and must not start another
    // confirmation then.
    if (ended()) {
        return;
    }
    if (m_confirmIndex >= m_unconfirmed.size()) {
        pushInvoices();
        return;
    }
    const qint64 id = m_unconfirmed.at(m_confirmIndex);
    status(QStringLiteral("confirming_invoices"),
           progressText(m_confirmIndex + 1, m_unconfirmed.size()));
    // Held since the list was read (a confirmation of its own began elsewhere): not again.
    if (InvoiceHandler::isConfirmationHeld(id)) {
        ++m_confirmIndex;
        confirmNext();
        return;
    }
    // Two phases use the same handler: first the invoice is loaded, then "invoiceReady" swaps the
    // load listeners for those of the outcome and submits it.
    m_handler->addEventListener(
        QStringLiteral("invoiceReady"), this, whileAlive(weak_from_this(), [this, id] {
            stopListeningToHandler();
            // Asked once more because loading takes time, and a confirmation may have begun
            // elsewhere meanwhile.
            if (InvoiceHandler::isConfirmationHeld(id)) {
                ++m_confirmIndex;
                confirmNext();
                return;
            }
            // The outcome of a submission does not change the course of the step.
            for (const QString& type : kConfirmOutcomes) {
                m_handler->addEventListener(type, this, whileAlive(weak_from_this(), [this] {
                                                // The first outcome removes the listeners for the
                                                // others, so that the index rises once per invoice
                                                // even if several are raised.
                                                stopListeningToHandler();
                                                ++m_confirmIndex;
                                                confirmNext();
                                            }));
            }
            m_handler->_fursInvoiceConfirm(true);
        }));
    // Unlike a failed submission, an invoice that cannot be loaded ends the whole step, and
    // nothing is pushed.
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this,
                                whileAlive(weak_from_this(), [this] {
                                    stopListeningToHandler();
                                    fail();
                                }));
    // Comes last, so that both load listeners are in place when the handler reports.
    m_handler->_setData(id);
}

// The selection asks only for `synced` = 0, so an invoice whose submission failed is sent all the
// same, with its `furs_confirmed` as stored.
void SyncInvoices::pushInvoices()
{
    status(QStringLiteral("sync_invoices"));
    PushSet set;
    set.name = QStringLiteral("invoices");
    set.table = QStringLiteral("invoices");
    set.selection = QStringLiteral(
        "SELECT * FROM invoices WHERE synced = 0 ORDER BY invoice_datetime ASC, id ASC");
    set.nested = {
        {QStringLiteral("content"),
         QStringLiteral("SELECT * FROM invoices_content WHERE invoice_id = :parent "
                        "ORDER BY order_num ASC, id ASC")},
        {QStringLiteral("payments"),
         QStringLiteral("SELECT * FROM invoices_payments WHERE invoice_id = :parent "
                        "ORDER BY order_num ASC, id ASC")},
        {QStringLiteral("references"),
         QStringLiteral("SELECT * FROM invoices_void_references WHERE invoice_id = :parent "
                        "ORDER BY order_num ASC, id ASC")}};
    // An invoice left out here keeps `synced` = 0 and is selected again by a later run.
    set.skip = held;
    push({set}, false, [this] { pushEvents(); });
}

// Runs after the invoice push, so that the join can see remote ids written by it. An event whose
// invoice still has remote id 0 is not selected and stays for a later run; the others carry that
// id as `invoice_remote_id`.
void SyncInvoices::pushEvents()
{
    PushSet set;
    set.name = QStringLiteral("invoices_events");
    set.table = QStringLiteral("invoices_events");
    set.selection = QStringLiteral(
        "SELECT e.*, i.synced_remote_id AS invoice_remote_id FROM invoices_events AS e "
        "JOIN invoices AS i ON i.id = e.invoice_id "
        "WHERE e.synced = 0 AND i.synced_remote_id > 0 ORDER BY e.id ASC");
    push({set}, false, [this] { complete(); });
}
