#include "options/DocumentsOptions.h"

#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/DeliveryOrderHandler.h"
#include "options/Documents/DocumentConfirmDialog.h"
#include "options/Documents/DocumentList.h"
#include "options/Documents/DocumentListItem.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/Documents/DocumentRow.h"
#include "options/Documents/DocumentVoidDialog.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"
#include "ui/Tween.h"

namespace {

constexpr qreal kSearchWidth = 300;
constexpr qreal kListTop = 130;

PreventTouchOverlay* blocker()
{
    return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
}

TextField* infoText(QGraphicsItem* parent, const QString& name, const QColor& colour)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setColor(colour);
    t->setMouseEnabled(false);
    return t;
}

bool deliveryOrdersOn()
{
    return Settings::text(SettingsKeys::delivery_orders) == QLatin1String("1");
}

QString windowCondition(const HistoryWindow& w, const QString& column)
{
    if (w.isOff()) {
        return QStringLiteral("1=1");
    }
    return column + QStringLiteral(" >= :from AND ") + column + QStringLiteral(" <= :to");
}

} // namespace

DocumentsOptions::DocumentsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent)
    : OptionSubScreen(QStringLiteral("documents_options_mc"),
                      QStringLiteral("documents_options_title"), parent),
      m_db(SQLite::create())
{
    m_search = new CustomLoginInput(QStringLiteral("search_mc"), kSearchWidth, {}, this);
    m_search->inputField()->addEventListener(QStringLiteral("keyUp"), this,
                                             [this](const CustomEvent&) { searchKey(); });
    m_count = infoText(this, QStringLiteral("count_txt"), Theme::textMuted);
    m_unconfirmed = infoText(this, QStringLiteral("unconfirmed_txt"), Theme::accent);
    m_empty = infoText(this, QStringLiteral("no_results_txt"), Theme::textMuted);
    m_loading = infoText(this, QStringLiteral("loading_txt"), Theme::textMuted);
    m_loading->setText(LangPack::tr(QStringLiteral("loading")));
    m_loading->setVisible(false);
    m_empty->setVisible(false);
    m_printDialog = new DocumentPrintDialog(dialogParent);
    m_confirmDialog = new DocumentConfirmDialog(dialogParent);
    m_confirmDialog->addEventListener(DocumentConfirmDialog::REFRESH_LIST, this,
                                      [this](const CustomEvent&) { queryList(); });
    m_voidDialog = new DocumentVoidDialog(dialogParent);
    m_voidDialog->addEventListener(DocumentVoidDialog::REFRESH_LIST, this,
                                   [this](const CustomEvent&) { queryList(); });
}

DocumentsOptions::~DocumentsOptions()
{
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
    }
    if (m_reprint) {
        m_reprint->removeAllListeners(this);
    }
}

QString DocumentsOptions::countStatement(const HistoryWindow& w, bool deliveryOrders)
{
    QString sql = QStringLiteral("SELECT t1.furs furs, t1.furs_confirmed furs_confirmed FROM "
                                 "invoices t1 WHERE ") +
                  windowCondition(w, QStringLiteral("t1.invoice_datetime"));
    if (deliveryOrders) {
        sql += QStringLiteral(" UNION ALL SELECT 0 furs, 0 furs_confirmed FROM delivery_orders "
                              "t2 WHERE ") +
               windowCondition(w, QStringLiteral("t2.order_datetime"));
    }
    return sql + QLatin1Char(';');
}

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
            sql += QStringLiteral(
                " AND (t3.doc_number = CAST(:q AS INTEGER) AND CAST(CAST(:q AS INTEGER) AS TEXT) "
                "= LTRIM(:q, '0') OR t3.pos_prefix = :q OR t3.doc_prefix = :q OR (t3.pos_prefix "
                "|| '-' || t3.doc_number || '-' || t3.doc_prefix) = :q)");
        }
        sql += QStringLiteral(" GROUP BY t3.id");
    }
    sql += QStringLiteral(" ORDER BY doc_datetime DESC, doc_number DESC LIMIT %1;").arg(kListLimit);
    return sql;
}

void DocumentsOptions::build()
{
    m_empty->setText(LangPack::tr(QStringLiteral("documents_no_results")));
    m_search->_changeOverlayText(LangPack::tr(QStringLiteral("documents_search")));
    m_search->_setInputValue(QString());
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
        m_searchTimer = 0;
    }
    m_window = HistoryWindow::current();
    count();
}

void DocumentsOptions::layOut()
{
    const QRectF a = area();
    m_search->setPos(a.width() - Theme::padding * 1.5 - kSearchWidth, Theme::spacing);
    m_search->setOriginalPos(m_search->pos());
    m_count->setPos(Theme::padding * 1.5, 80);
    m_count->setBox(260, 28);
    m_unconfirmed->setPos(Theme::padding * 1.5 + 270, 80);
    m_unconfirmed->setBox(260, 28);
    m_loading->setPos(Theme::padding * 1.5, kListTop + Theme::padding);
    m_loading->setBox(a.width() - 3 * Theme::padding, 28);
    m_empty->setPos(Theme::padding * 1.5, kListTop + Theme::padding);
    m_empty->setBox(a.width() - 3 * Theme::padding, 28);
}

void DocumentsOptions::count()
{
    m_loading->setVisible(true);
    m_empty->setVisible(false);
    m_count->setVisible(false);
    m_unconfirmed->setVisible(false);
    m_counting = true;
    QVariantMap values;
    if (!m_window.isOff()) {
        values = {{QStringLiteral("from"), m_window.from()}, {QStringLiteral("to"), m_window.to()}};
    }
    DbQuery::query(m_db, this, countStatement(m_window, deliveryOrdersOn()), values,
                   [this](bool ok, const QVariantList& rows) {
                       m_counting = false;
                       if (ok) {
                           int unconfirmed = 0;
                           for (const QVariant& r : rows) {
                               const QVariantMap m = r.toMap();
                               if (m.value(QStringLiteral("furs")).toInt() == 1 &&
                                   m.value(QStringLiteral("furs_confirmed")).toInt() == 0) {
                                   ++unconfirmed;
                               }
                           }
                           m_count->setText(LangPack::tr(QStringLiteral("documents_items_num")) +
                                            QLatin1Char(' ') + QString::number(rows.size()));
                           m_count->setVisible(true);
                           m_unconfirmed->setText(
                               LangPack::tr(QStringLiteral("documents_items_unconfirmed_num")) +
                               QLatin1Char(' ') + QString::number(unconfirmed));
                           m_unconfirmed->setVisible(unconfirmed > 0);
                       }
                       queryList();
                   });
}

void DocumentsOptions::dropList()
{
    if (m_list) {
        m_list->removeAllListeners(this);
        m_list->deleteLater();
        m_list->setVisible(false);
        m_list = nullptr;
    }
}

void DocumentsOptions::queryList()
{
    dropList();
    const int run = ++m_listRun;
    m_loadingList = true;
    const QString q = m_search->_getInputValue();
    QVariantMap values;
    if (!m_window.isOff()) {
        values = {{QStringLiteral("from"), m_window.from()}, {QStringLiteral("to"), m_window.to()}};
    }
    if (!q.isEmpty()) {
        values.insert(QStringLiteral("q"), q);
    }
    DbQuery::query(m_db, this, listStatement(m_window, deliveryOrdersOn(), !q.isEmpty()), values,
                   [this, run](bool ok, const QVariantList& rows) {
                       if (run != m_listRun) {
                           return;
                       }
                       m_loadingList = false;
                       m_loading->setVisible(false);
                       // A failed query shows as an empty result.
                       if (!ok || rows.isEmpty()) {
                           m_empty->setVisible(true);
                           m_count->setVisible(false);
                           m_unconfirmed->setVisible(false);
                           return;
                       }
                       dropList();
                       const QRectF a = area();
                       m_list = new DocumentList(
                           QRectF(Theme::padding, kListTop, a.width() - 2 * Theme::padding,
                                  GlobalStore::rescaleStageHeight() - 176 - Theme::padding),
                           this);
                       m_list->addEventListener(DocumentListItem::BUTTON_TAPPED, this,
                                                [this](const CustomEvent& e) { buttonTapped(e); });
                       m_list->_populateList(rows);
                       m_list->_render();
                       m_empty->setVisible(false);
                   });
}

void DocumentsOptions::searchKey()
{
    dropList();
    m_loading->setVisible(true);
    m_empty->setVisible(false);
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
    }
    m_searchTimer = Clock::setTimeout(
        kSearchDelayMs,
        [this] {
            m_searchTimer = 0;
            queryList();
        },
        this);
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

void DocumentsOptions::reprintDeliveryOrder(qint64 id)
{
    if (auto* b = blocker()) {
        b->_activate();
    }
    if (m_reprint) {
        m_reprint->removeAllListeners(this);
    }
    m_reprint = DeliveryOrderHandler::create();
    auto handler = m_reprint;
    auto finish = [this, handler](const CustomEvent&) {
        handler->removeAllListeners(this);
        if (auto* b = blocker()) {
            b->_deactivate();
        }
    };
    handler->addEventListener(QStringLiteral("orderLoadError"), this, finish);
    handler->addEventListener(
        QStringLiteral("orderReady"), this, [this, handler, finish](const CustomEvent&) {
            handler->removeEventListener(QStringLiteral("orderReady"), this);
            handler->addEventListener(QStringLiteral("orderPrinted"), this, finish);
            handler->addEventListener(QStringLiteral("orderPrintError"), this, finish);
            Tween::delayedCall(
                0.1, [handler] { handler->_orderPrint(true, 1); }, this);
        });
    handler->_setData(id);
}

void DocumentsOptions::_hide(bool immediate)
{
    OptionSubScreen::_hide(immediate);
}

void DocumentsOptions::closed()
{
    m_printDialog->_hide(true);
    m_confirmDialog->_hide(true);
    m_voidDialog->_hide(true);
}
