#include "options/TransactionsOptions.h"

#include "core/LangPack.h"
#include "core/SQLite.h"
#include "options/Transactions/TransactionList.h"
#include "options/Transactions/TransactionListItem.h"
#include "options/Transactions/TransactionRow.h"
#include "options/Transactions/TransactionVoidDialog.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kSearchWidth = 300;
constexpr qreal kListTop = 130;

TextField* infoText(QGraphicsItem* parent, const QString& name, const QColor& colour)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setColor(colour);
    t->setMouseEnabled(false);
    return t;
}

QString windowCondition(const HistoryWindow& w)
{
    if (w.isOff()) {
        return QStringLiteral("1=1");
    }
    return QStringLiteral("t1.transaction_datetime >= :from AND t1.transaction_datetime <= :to");
}

} // namespace

TransactionsOptions::TransactionsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent)
    : OptionSubScreen(QStringLiteral("transactions_options_mc"),
                      QStringLiteral("transactions_options_title"), parent),
      m_db(SQLite::create())
{
    m_search = new CustomLoginInput(QStringLiteral("search_mc"), kSearchWidth, {}, this);
    m_search->inputField()->addEventListener(QStringLiteral("keyUp"), this,
                                             [this](const CustomEvent&) { searchKey(); });
    m_count = infoText(this, QStringLiteral("count_txt"), Theme::textMuted);
    m_empty = infoText(this, QStringLiteral("no_results_txt"), Theme::textMuted);
    m_loading = infoText(this, QStringLiteral("loading_txt"), Theme::textMuted);
    m_loading->setText(LangPack::tr(QStringLiteral("loading")));
    m_loading->setVisible(false);
    m_empty->setVisible(false);
    m_voidDialog = new TransactionVoidDialog(dialogParent);
    m_voidDialog->addEventListener(TransactionVoidDialog::REFRESH_LIST, this,
                                   [this](const CustomEvent&) { queryList(); });
}

TransactionsOptions::~TransactionsOptions()
{
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
    }
}

QString TransactionsOptions::countStatement(const HistoryWindow& w)
{
    return QStringLiteral("SELECT COUNT(*) trans_count FROM payment_transactions t1 WHERE ") +
           windowCondition(w) + QLatin1Char(';');
}

QString TransactionsOptions::listStatement(const HistoryWindow& w, bool search)
{
    // The typed text only ever arrives inside the bound :q.
    QString sql = QStringLiteral(
        "SELECT t1.id id, t1.type payment_system, t1.reference_id reference_id, "
        "t1.transaction_datetime transaction_datetime, t1.price_total price_total, "
        "t1.status status, CASE WHEN EXISTS (SELECT 1 FROM payment_transactions t3 WHERE "
        "t3.reference_id = t1.reference_id AND t3.id <> t1.id AND t3.status <> 1) THEN 1 ELSE 0 "
        "END voided, IFNULL(t2.company_name, '') bankart_card_name, IFNULL(t2.trans_number, '') "
        "bankart_trans_number FROM payment_transactions t1 LEFT JOIN "
        "payment_transactions_bankart t2 ON t2.payment_trans_id = t1.id WHERE ");
    sql += windowCondition(w);
    if (search) {
        sql += QStringLiteral(" AND t1.reference_id LIKE '%' || :q || '%'");
    }
    sql += QStringLiteral(" ORDER BY t1.transaction_datetime DESC, t1.id DESC LIMIT %1;")
               .arg(kListLimit);
    return sql;
}

QVariantMap TransactionsOptions::windowValues() const
{
    if (m_window.isOff()) {
        return {};
    }
    return {{QStringLiteral("from"), m_window.from()}, {QStringLiteral("to"), m_window.to()}};
}

void TransactionsOptions::build()
{
    m_empty->setText(LangPack::tr(QStringLiteral("transactions_no_results")));
    m_search->_changeOverlayText(LangPack::tr(QStringLiteral("transactions_search")));
    m_search->_setInputValue(QString());
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
        m_searchTimer = 0;
    }
    m_window = HistoryWindow::current();
    count();
}

void TransactionsOptions::layOut()
{
    const QRectF a = area();
    m_search->setPos(a.width() - Theme::padding * 1.5 - kSearchWidth, Theme::spacing);
    m_search->setOriginalPos(m_search->pos());
    m_count->setPos(Theme::padding * 1.5, 80);
    m_count->setBox(360, 28);
    m_loading->setPos(Theme::padding * 1.5, kListTop + Theme::padding);
    m_loading->setBox(a.width() - 3 * Theme::padding, 28);
    m_empty->setPos(Theme::padding * 1.5, kListTop + Theme::padding);
    m_empty->setBox(a.width() - 3 * Theme::padding, 28);
}

void TransactionsOptions::count()
{
    m_loading->setVisible(true);
    m_empty->setVisible(false);
    m_count->setVisible(false);
    m_counting = true;
    DbQuery::query(
        m_db, this, countStatement(m_window), windowValues(),
        [this](bool ok, const QVariantList& rows) {
            m_counting = false;
            if (ok && !rows.isEmpty()) {
                m_count->setText(
                    LangPack::tr(QStringLiteral("transactions_items_num")) + QLatin1Char(' ') +
                    QString::number(
                        rows.first().toMap().value(QStringLiteral("trans_count")).toLongLong()));
                m_count->setVisible(true);
            }
            queryList();
        });
}

void TransactionsOptions::dropList()
{
    if (m_list) {
        m_list->removeAllListeners(this);
        m_list->deleteLater();
        m_list->setVisible(false);
        m_list = nullptr;
    }
}

void TransactionsOptions::queryList()
{
    dropList();
    const int run = ++m_listRun;
    m_loadingList = true;
    m_loading->setVisible(true);
    const QString q = m_search->_getInputValue();
    QVariantMap values = windowValues();
    if (!q.isEmpty()) {
        values.insert(QStringLiteral("q"), q);
    }
    DbQuery::query(m_db, this, listStatement(m_window, !q.isEmpty()), values,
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
                           return;
                       }
                       dropList();
                       const QRectF a = area();
                       m_list = new TransactionList(
                           QRectF(Theme::padding, kListTop, a.width() - 2 * Theme::padding,
                                  GlobalStore::rescaleStageHeight() - 176 - Theme::padding),
                           this);
                       m_list->addEventListener(
                           TransactionListItem::BUTTON_TAPPED, this, [this](const CustomEvent& e) {
                               if (e.params().value(QStringLiteral("button")).toString() ==
                                   QLatin1String("void")) {
                                   const TransactionRow row = TransactionRow::fromRecord(
                                       e.params().value(QStringLiteral("data")).toMap());
                                   m_voidDialog->_show(row);
                               }
                           });
                       m_list->_populateList(rows);
                       m_list->_render();
                       m_empty->setVisible(false);
                   });
}

void TransactionsOptions::searchKey()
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

void TransactionsOptions::_hide(bool immediate)
{
    // The dialog goes with the fade's end, but a card void must not start during that fade.
    if (isOpen()) {
        m_voidDialog->cancelPendingStart();
    }
    OptionSubScreen::_hide(immediate);
}

void TransactionsOptions::closed()
{
    m_voidDialog->_hide(true);
}
