/*
 * Supplies the history screen with the SQL for counting and listing payment transactions, and
 * opens the void dialog from a row's button. Both statements share windowCondition, so the number
 * and the rows cover the same period; a search narrows the list but not the count. When a void
 * succeeds, the dialog's event makes the screen count again.
 */
#include "options/TransactionsOptions.h"

#include "core/LangPack.h"
#include "options/Transactions/TransactionList.h"
#include "options/Transactions/TransactionListItem.h"
#include "options/Transactions/TransactionRow.h"
#include "options/Transactions/TransactionVoidDialog.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

// The "1=1" keeps the WHERE clause valid for a further AND when the window is off. Otherwise :from
// and :to must be bound, and both ends are included.
QString windowCondition(const HistoryWindow& w)
{
    if (w.isOff()) {
        return QStringLiteral("1=1");
    }
    return QStringLiteral("t1.transaction_datetime >= :from AND t1.transaction_datetime <= :to");
}

} // namespace

TransactionsOptions::TransactionsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent)
    : HistoryListScreen(
          QStringLiteral("transactions_options_mc"), QStringLiteral("transactions_options_title"),
          QStringLiteral("transactions_no_results"), QStringLiteral("transactions_search"), parent)
{
    m_loadingOnQuery = true;
    m_voidDialog = new TransactionVoidDialog(dialogParent);
    m_voidDialog->addEventListener(TransactionVoidDialog::REFRESH_LIST, this,
                                   [this](const CustomEvent&) { count(); });
}

QString TransactionsOptions::countStatement(const HistoryWindow& w)
{
    return QStringLiteral("SELECT COUNT(*) trans_count FROM payment_transactions t1 WHERE ") +
           windowCondition(w) + QLatin1Char(';');
}

// A row counts as voided when another row with its reference has a status other than 1. With
// payment 7 (status 1) and void 9 (status 2) on one reference, row 7 gets voided 1 and row 9 gets
// 0, yet isVoidable() turns row 9 down by its status. The LEFT JOIN keeps payments without a
// terminal record.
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
    // The id settles the order of equal times. arg() works on this last literal alone, so the
    // percent signs of the LIKE stay untouched.
    sql += QStringLiteral(" ORDER BY t1.transaction_datetime DESC, t1.id DESC LIMIT %1;")
               .arg(kListLimit);
    return sql;
}

TransactionList* TransactionsOptions::list() const
{
    return static_cast<TransactionList*>(scrollList());
}

QString TransactionsOptions::countQuery() const
{
    return countStatement(window());
}

void TransactionsOptions::showCount(const QVariantList& rows)
{
    // Without a result row the field keeps what it showed before.
    if (rows.isEmpty()) {
        return;
    }
    countField()->setText(
        LangPack::tr(QStringLiteral("transactions_items_num")) + QLatin1Char(' ') +
        QString::number(rows.first().toMap().value(QStringLiteral("trans_count")).toLongLong()));
    countField()->setVisible(true);
}

QString TransactionsOptions::listQuery(bool search) const
{
    return listStatement(window(), search);
}

ScrollList* TransactionsOptions::newList(const QRectF& bounds)
{
    auto* list = new TransactionList(bounds, this);
    list->addEventListener(TransactionListItem::BUTTON_TAPPED, this, [this](const CustomEvent& e) {
        if (e.params().value(QStringLiteral("button")).toString() == QLatin1String("void")) {
            const TransactionRow row =
                TransactionRow::fromRecord(e.params().value(QStringLiteral("data")).toMap());
            m_voidDialog->_show(row);
        }
    });
    return list;
}

void TransactionsOptions::layOut()
{
    HistoryListScreen::layOut();
    countField()->setBox(360, 28);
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
    // The dialog hangs under dialogParent, not under this screen, so it has to be hidden
    // separately.
    m_voidDialog->_hide(true);
}
