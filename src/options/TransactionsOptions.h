#pragma once

#include "options/HistoryWindow.h"
#include "options/OptionSubScreen.h"
#include "platform/Clock.h"

#include <memory>

class CustomLoginInput;
class SQLite;
class TextField;
class TransactionList;
class TransactionVoidDialog;

// The payment transactions screen: the card-terminal and mobile payments and voids of the
// history window, newest first and at most 50, with the window's count, a search by reference
// 0.3 s after the last key, and per row Void (the void dialog).
class TransactionsOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    static constexpr int kListLimit = 50;
    static constexpr qint64 kSearchDelayMs = 300;

    // `dialogParent` hosts the void dialog at the stage's origin.
    TransactionsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);
    ~TransactionsOptions() override;

    void _hide(bool immediate = false) override;

    static QString countStatement(const HistoryWindow& window);
    static QString listStatement(const HistoryWindow& window, bool search);

    const HistoryWindow& window() const { return m_window; }
    TransactionList* list() const { return m_list; }
    CustomLoginInput* searchField() const { return m_search; }
    TextField* countField() const { return m_count; }
    TextField* emptyField() const { return m_empty; }
    TextField* loadingField() const { return m_loading; }
    TransactionVoidDialog* voidDialog() const { return m_voidDialog; }
    bool isLoading() const { return m_loadingList || m_counting || m_searchTimer != 0; }
    int listRuns() const { return m_listRun; }

protected:
    void build() override;
    void layOut() override;
    void closed() override;

private:
    void count();
    void queryList();
    void dropList();
    void searchKey();
    QVariantMap windowValues() const;

    std::shared_ptr<SQLite> m_db;
    HistoryWindow m_window;
    CustomLoginInput* m_search = nullptr;
    TextField* m_count = nullptr;
    TextField* m_empty = nullptr;
    TextField* m_loading = nullptr;
    TransactionList* m_list = nullptr;
    TransactionVoidDialog* m_voidDialog = nullptr;
    Clock::TimerId m_searchTimer = 0;
    int m_listRun = 0;
    bool m_counting = false;
    bool m_loadingList = false;
};
