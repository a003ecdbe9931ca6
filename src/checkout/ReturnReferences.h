#pragma once

#include "checkout/PrintDialog/VoidPartList.h"
#include "checkout/VoidPartReference.h"
#include "platform/Clock.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class PrintDialog;
class SQLite;

// The return-references slides: the search over the stored invoices (and delivery orders where
// they are in use) while typing, the list of documents found, the chosen references, and the
// manual entry. A search that fails shows "No results".
class ReturnReferences
{
public:
    static constexpr qint64 kSearchDelayMs = 300;

    explicit ReturnReferences(PrintDialog& dialog);
    ~ReturnReferences();

    // The statement and its values for a search text (empty: no text condition).
    static QString searchStatement(bool withDeliveryOrders, bool withText);

    void showList(bool restart, const QVariantMap& autoInsert);
    void showManual(bool restart);
    void searchTyped();
    void search();
    void searchCompleted(const QVariantList& rows, bool ok);
    void resultSelected(const QVariantMap& record);
    // Confirm on the manual slide: true when the entry was taken.
    bool manualConfirm();
    // Ignore: the chosen references are dropped.
    void clear();

    QList<VoidPartReference> chosen() const;
    bool anyDeliveryOrder() const;
    VoidPartList* results() const { return m_results; }
    VoidPartList* chosenList() const { return m_chosen; }

private:
    void newChosenList();
    void dropResults();

    PrintDialog& m_dialog;
    std::shared_ptr<SQLite> m_db;
    QPointer<VoidPartList> m_results;
    QPointer<VoidPartList> m_chosen;
    Clock::TimerId m_timer = 0;
    int m_generation = 0;
};
