#pragma once

#include "options/HistoryListScreen.h"

class TransactionList;
class TransactionVoidDialog;

// The payment transactions screen: the card-terminal and mobile payments and voids of the
// history window, newest first and at most 50, with the window's count, a search by reference
// 0.3 s after the last key, and per row Void (the void dialog).
class TransactionsOptions : public HistoryListScreen
{
    Q_OBJECT
public:
    // `dialogParent` hosts the void dialog at the stage's origin.
    TransactionsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);

    void _hide(bool immediate = false) override;

    static QString countStatement(const HistoryWindow& window);
    static QString listStatement(const HistoryWindow& window, bool search);

    TransactionList* list() const;
    TransactionVoidDialog* voidDialog() const { return m_voidDialog; }
    bool isLoading() const { return listLoading() || counting() || searchPending(); }

protected:
    QString countQuery() const override;
    void showCount(const QVariantList& rows) override;
    QString listQuery(bool search) const override;
    ScrollList* newList(const QRectF& bounds) override;
    void layOut() override;
    void closed() override;

private:
    TransactionVoidDialog* m_voidDialog = nullptr;
};
