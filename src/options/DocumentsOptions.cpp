/*
 * Builds the SQL for the counts and the list of invoices and delivery orders, and sends a tap on a
 * row's button to the matching dialog or to a direct reprint. The base screen asks for the count
 * statement and hands its rows to showCount, then asks for the list statement and a new list to
 * fill. The static statement builders take the window and the delivery order switch as arguments,
 * so their text depends on nothing else. A refresh event from the confirm or void dialog runs
 * count() again, which leads on to a new list.
 */
#include "options/DocumentsOptions.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/DeliveryOrderHandler.h"
#include "options/Documents/DocumentConfirmDialog.h"
#include "options/Documents/DocumentList.h"
#include "options/Documents/DocumentListItem.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/Documents/DocumentRow.h"
#include "options/Documents/DocumentVoidDialog.h"
#include "shell/GlobalStore.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"
#include "ui/Tween.h"

namespace {

// Read for each statement and not kept, so a changed setting takes effect with the next query.
bool deliveryOrdersOn()
{
    return Settings::text(SettingsKeys::delivery_orders) == QLatin1String("1");
}

// A window that is off gives the neutral 1=1, so callers can append AND terms either way.
// Otherwise both ends are inclusive, and :from and :to must keep the names that
// HistoryListScreen::windowValues binds. The column goes into the SQL as it is, so pass only fixed
// column names.
QString windowCondition(const HistoryWindow& w, const QString& column)
{
    if (w.isOff()) {
        return QStringLiteral("1=1");
    }
    return column + QStringLiteral(" >= :from AND ") + column + QStringLiteral(" <= :to");
}

} // namespace

DocumentsOptions::DocumentsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent)
    : HistoryListScreen(
          QStringLiteral("documents_options_mc"), QStringLiteral("documents_options_title"),
          QStringLiteral("documents_no_results"), QStringLiteral("documents_search"), parent)
{
    m_unconfirmed = infoText(QStringLiteral("unconfirmed_txt"), Theme::accent);
    // The dialogs get dialogParent as their parent, not this screen, which is why closed() has to
    // hide them itself.
    m_printDialog = new DocumentPrintDialog(dialogParent);
    m_confirmDialog = new DocumentConfirmDialog(dialogParent);
    m_confirmDialog->addEventListener(DocumentConfirmDialog::REFRESH_LIST, this,
                                      [this](const CustomEvent&) { count(); });
    m_voidDialog = new DocumentVoidDialog(dialogParent);
    m_voidDialog->addEventListener(DocumentVoidDialog::REFRESH_LIST, this,
                                   [this](const CustomEvent&) { count(); });
}

DocumentsOptions::~DocumentsOptions()
{
    // The handler is shared and its callbacks capture this screen, so they are removed before the
    // screen goes.
    if (m_reprint) {
        m_reprint->removeAllListeners(this);
    }
}

// Returns one row per document, not a COUNT, because showCount takes the number of rows as the
// total and tallies the flags itself. Three invoices, one with furs 1 and furs_confirmed 0, plus
// two delivery orders give 5 documents and 1 unconfirmed.
QString DocumentsOptions::countStatement(const HistoryWindow& w, bool deliveryOrders)
{
    QString sql = QStringLiteral("SELECT t1.furs furs, t1.furs_confirmed furs_confirmed FROM "
                                 "invoices t1 WHERE ") +
                  windowCondition(w, QStringLiteral("t1.invoice_datetime"));
    if (deliveryOrders) {
        // UNION ALL is needed, as a plain UNION would merge equal rows and lower the total. The
        // two zeros keep delivery orders out of the unconfirmed number.
        sql += QStringLiteral(" UNION ALL SELECT 0 furs, 0 furs_confirmed FROM delivery_orders "
                              "t2 WHERE ") +
               windowCondition(w, QStringLiteral("t2.order_datetime"));
    }
    return sql + QLatin1Char(';');
}

// The two SELECTs must give the same columns in the same order, since UNION ALL pairs them by
// position; delivery orders put 0 or '' where they have no such column. The LEFT JOIN keeps a
// document that has no content lines.
QString DocumentsOptions::listStatement(const HistoryWindow& w, bool deliveryOrders, bool search)
{
    // The typed text only ever arrives as the bound :q; the number compares by value.
    QString sql = QStringLiteral(
        "SELECT t1.id id, 'invoice' type, t1.doc_format doc_format, t1.doc_number doc_number, "
        "t1.doc_prefix doc_prefix, t1.business_premise_prefix business_premise_prefix, "
        "t1.pos_prefix pos_prefix, t1.invoice_datetime doc_datetime, t1.voided_full voided_full, "
        "t1.furs furs, t1.furs_confirmed furs_confirmed, SUM(t2.total_price) total_price "
        "FROM invoices t1 LEFT JOIN invoices_content t2 ON t2.invoice_id=t1.id WHERE ");
    sql += windowCondition(w, QStringLiteral("t1.invoice_datetime"));
    if (search) {
        // CAST reads the leading digits only, so "12a" would pass as 12; casting back and
        // comparing with the text less its leading zeros prevents that. "0012" gives "12" on both
        // sides and matches, while "12a" gives "12" against "12a" and does not. The outer brackets
        // keep the OR terms subject to the window condition.
        sql += QStringLiteral(
            " AND (t1.doc_number = CAST(:q AS INTEGER) AND CAST(CAST(:q AS INTEGER) AS TEXT) = "
            "LTRIM(:q, '0') OR t1.pos_prefix = :q OR t1.doc_prefix = :q OR "
            "t1.business_premise_prefix = :q OR (t1.business_premise_prefix || '-' || "
            "t1.pos_prefix || '-' || t1.doc_number) = :q)");
    }
    sql += QStringLiteral(" GROUP BY t1.id");
    if (deliveryOrders) {
        sql += QStringLiteral(
            " UNION ALL SELECT t3.id id, 'delivery_order' type, 0 doc_format, t3.doc_number "
            "doc_number, t3.doc_prefix doc_prefix, '' business_premise_prefix, t3.pos_prefix "
            "pos_prefix, t3.order_datetime doc_datetime, 0 voided_full, 0 furs, 0 furs_confirmed, "
            "SUM(t4.total_price) total_price FROM delivery_orders t3 LEFT JOIN "
            "delivery_orders_content t4 ON t4.delivery_order_id=t3.id WHERE ");
        sql += windowCondition(w, QStringLiteral("t3.order_datetime"));
        if (search) {
            // The joined form has another order here than for invoices: pos prefix, number,
            // document prefix. Pos prefix 2, number 15 and document prefix D are found as
            // "2-15-D".
            sql += QStringLiteral(
                " AND (t3.doc_number = CAST(:q AS INTEGER) AND CAST(CAST(:q AS INTEGER) AS TEXT) "
                "= LTRIM(:q, '0') OR t3.pos_prefix = :q OR t3.doc_prefix = :q OR (t3.pos_prefix "
                "|| '-' || t3.doc_number || '-' || t3.doc_prefix) = :q)");
        }
        sql += QStringLiteral(" GROUP BY t3.id");
    }
    // Sorting and limit apply to the whole union, so the rows kept are the newest of both kinds
    // together. Equal times fall back to the higher number.
    sql += QStringLiteral(" ORDER BY doc_datetime DESC, doc_number DESC LIMIT %1;").arg(kListLimit);
    return sql;
}

DocumentList* DocumentsOptions::list() const
{
    // The cast holds because newList makes nothing but a DocumentList. The result is null while no
    // list is shown.
    return static_cast<DocumentList*>(scrollList());
}

QString DocumentsOptions::countQuery() const
{
    return countStatement(window(), deliveryOrdersOn());
}

void DocumentsOptions::showCount(const QVariantList& rows)
{
    int unconfirmed = 0;
    for (const QVariant& r : rows) {
        const QVariantMap m = r.toMap();
        if (m.value(QStringLiteral("furs")).toInt() == 1 &&
            m.value(QStringLiteral("furs_confirmed")).toInt() == 0) {
            ++unconfirmed;
        }
    }
    countField()->setText(LangPack::tr(QStringLiteral("documents_items_num")) + QLatin1Char(' ') +
                          QString::number(rows.size()));
    // count() hid both fields before its query, so they have to be shown again here.
    countField()->setVisible(true);
    m_unconfirmed->setText(LangPack::tr(QStringLiteral("documents_items_unconfirmed_num")) +
                           QLatin1Char(' ') + QString::number(unconfirmed));
    m_unconfirmed->setVisible(unconfirmed > 0);
}

void DocumentsOptions::hideCount()
{
    HistoryListScreen::hideCount();
    m_unconfirmed->setVisible(false);
}

QString DocumentsOptions::listQuery(bool search) const
{
    return listStatement(window(), deliveryOrdersOn(), search);
}

ScrollList* DocumentsOptions::newList(const QRectF& bounds)
{
    auto* list = new DocumentList(bounds, this);
    // Each query gets a new list, so the listener is attached here; dropList() removes it again
    // through the same owner.
    list->addEventListener(DocumentListItem::BUTTON_TAPPED, this,
                           [this](const CustomEvent& e) { buttonTapped(e); });
    return list;
}

void DocumentsOptions::layOut()
{
    HistoryListScreen::layOut();
    countField()->setBox(260, 28);
    // Shares the count's line: the count starts at the same margin and is 260 wide, so starting
    // 270 along leaves a gap of 10.
    m_unconfirmed->setPos(Theme::padding * 1.5 + 270, 80);
    m_unconfirmed->setBox(260, 28);
}

void DocumentsOptions::buttonTapped(const CustomEvent& e)
{
    const QString button = e.params().value(QStringLiteral("button")).toString();
    const DocumentRow row =
        DocumentRow::fromRecord(e.params().value(QStringLiteral("data")).toMap());
    if (button == QLatin1String("print")) {
        if (!row.isInvoice()) {
            reprintDeliveryOrder(row.id);
        } else {
            m_printDialog->_show(row);
        }
    } else if (button == QLatin1String("confirm")) {
        m_confirmDialog->_show(row);
    } else if (button == QLatin1String("void")) {
        // The right is asked again: the row's button may be older than the login.
        const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
        if (Settings::isOnValue(user.value(QStringLiteral("manager"))) && row.isInvoice()) {
            m_voidDialog->_show(row);
        }
    }
}

// Loads the order and then prints it, with touches blocked until loading fails, printing ends or
// printing fails. All three outcomes go through finish, which lifts the block.
void DocumentsOptions::reprintDeliveryOrder(qint64 id)
{
    PreventTouchOverlay::block(true);
    // Without this, a late event of an earlier reprint could lift the block while the new one is
    // still running.
    if (m_reprint) {
        m_reprint->removeAllListeners(this);
    }
    m_reprint = DeliveryOrderHandler::create();
    // The callbacks hold this handler themselves, so they stay with their own run even after
    // m_reprint is replaced.
    auto handler = m_reprint;
    auto finish = [this, handler](const CustomEvent&) {
        handler->removeAllListeners(this);
        PreventTouchOverlay::block(false);
    };
    handler->addEventListener(QStringLiteral("orderLoadError"), this, finish);
    handler->addEventListener(
        QStringLiteral("orderReady"), this, [this, handler, finish](const CustomEvent&) {
            // Removed first, so that a repeated "orderReady" cannot start a second print. The two
            // outcome listeners are in place before the delayed print begins.
            handler->removeEventListener(QStringLiteral("orderReady"), this);
            handler->addEventListener(QStringLiteral("orderPrinted"), this, finish);
            handler->addEventListener(QStringLiteral("orderPrintError"), this, finish);
            Tween::delayedCall(
                0.1, [handler] { handler->_orderPrint(true, 1); }, this);
        });
    // Comes last, so that no event is missed if the handler answers at once.
    handler->_setData(id);
}

void DocumentsOptions::closed()
{
    m_printDialog->_hide(true);
    m_confirmDialog->_hide(true);
    m_voidDialog->_hide(true);
}
