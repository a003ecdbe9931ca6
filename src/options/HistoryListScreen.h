#pragma once

#include "options/HistoryWindow.h"
#include "options/OptionSubScreen.h"
#include "platform/Clock.h"

#include <memory>

class CustomLoginInput;
class ScrollList;
class SQLite;
class TextField;

// An options screen that lists the records of the history window, newest first and at most
// 50: the window's count above the list, a search field that queries again 0.3 s after the
// last key, "loading" while a query runs and the no-results text for an empty (or failed) one.
// Each query makes a new list; an answer to an older query is dropped.
class HistoryListScreen : public OptionSubScreen
{
    Q_OBJECT
public:
    static constexpr int kListLimit = 50;
    static constexpr qint64 kSearchDelayMs = 300;

    ~HistoryListScreen() override;

    const HistoryWindow& window() const { return m_window; }
    CustomLoginInput* searchField() const { return m_search; }
    TextField* countField() const { return m_count; }
    TextField* emptyField() const { return m_empty; }
    TextField* loadingField() const { return m_loading; }
    // The number of list queries started so far.
    int listRuns() const { return m_listRun; }

protected:
    // `emptyKey` and `searchOverlayKey` name the no-results text and the search field's overlay.
    HistoryListScreen(const QString& name, const QString& titleKey, const QString& emptyKey,
                      const QString& searchOverlayKey, QGraphicsItem* parent);

    // The count statement over the window and what the screen shows of its rows.
    virtual QString countQuery() const = 0;
    virtual void showCount(const QVariantList& rows) = 0;
    // Hides what the count showed: while counting and over an empty list.
    virtual void hideCount();
    // The list statement, with the bound :q where `search`.
    virtual QString listQuery(bool search) const = 0;
    // A new list in `bounds` with its rows' buttons wired.
    virtual ScrollList* newList(const QRectF& bounds) = 0;

    void build() override;
    // Places the search field, the count and the list's texts; the count's box is the screen's.
    void layOut() override;

    TextField* infoText(const QString& name, const QColor& colour);
    // Counts the window again, then queries the list: what a dialog's change to a listed
    // record asks for, so that the counts above the list stay true.
    void count();
    void queryList();
    ScrollList* scrollList() const { return m_list; }
    bool counting() const { return m_counting; }
    bool listLoading() const { return m_loadingList; }
    bool searchPending() const { return m_searchTimer != 0; }

    // "loading" shows with every list query, a refresh included, not only with a count or a key.
    bool m_loadingOnQuery = false;

private:
    void dropList();
    void searchKey();
    QVariantMap windowValues() const;

    std::shared_ptr<SQLite> m_db;
    QString m_emptyKey;
    QString m_searchKey;
    HistoryWindow m_window;
    CustomLoginInput* m_search = nullptr;
    TextField* m_count = nullptr;
    TextField* m_empty = nullptr;
    TextField* m_loading = nullptr;
    ScrollList* m_list = nullptr;
    Clock::TimerId m_searchTimer = 0;
    int m_listRun = 0;
    bool m_counting = false;
    bool m_loadingList = false;
};
