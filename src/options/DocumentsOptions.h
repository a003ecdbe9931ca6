#pragma once

#include "options/HistoryWindow.h"
#include "options/OptionSubScreen.h"
#include "platform/Clock.h"

#include <QPointer>

#include <memory>

class CustomLoginInput;
class DeliveryOrderHandler;
class DocumentConfirmDialog;
class DocumentList;
class DocumentPrintDialog;
class DocumentVoidDialog;
class SQLite;
class TextField;

// The documents screen: the invoices and (while delivery orders are in use) delivery orders of
// the history window, newest first and at most 50, with the window's counts, a search by
// number or prefixes 0.3 s after the last key, and per row Print (the copy dialog, or a direct
// reprint of a delivery order), Confirm and Void.
class DocumentsOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    static constexpr int kListLimit = 50;
    static constexpr qint64 kSearchDelayMs = 300;

    // `dialogParent` hosts the dialogs at the stage's origin.
    DocumentsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);
    ~DocumentsOptions() override;

    void _hide(bool immediate = false) override;

    // The statements, for the searches and windows they are run with.
    static QString countStatement(const HistoryWindow& window, bool deliveryOrders);
    static QString listStatement(const HistoryWindow& window, bool deliveryOrders, bool search);

    const HistoryWindow& window() const { return m_window; }
    DocumentList* list() const { return m_list; }
    CustomLoginInput* searchField() const { return m_search; }
    TextField* countField() const { return m_count; }
    TextField* unconfirmedField() const { return m_unconfirmed; }
    TextField* emptyField() const { return m_empty; }
    TextField* loadingField() const { return m_loading; }
    DocumentPrintDialog* printDialog() const { return m_printDialog; }
    DocumentConfirmDialog* confirmDialog() const { return m_confirmDialog; }
    DocumentVoidDialog* voidDialog() const { return m_voidDialog; }
    bool isLoading() const { return m_loadingList || m_counting; }
    // The number of list queries started so far.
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
    void buttonTapped(const CustomEvent& e);
    void reprintDeliveryOrder(qint64 id);

    std::shared_ptr<SQLite> m_db;
    HistoryWindow m_window;
    CustomLoginInput* m_search = nullptr;
    TextField* m_count = nullptr;
    TextField* m_unconfirmed = nullptr;
    TextField* m_empty = nullptr;
    TextField* m_loading = nullptr;
    DocumentList* m_list = nullptr;
    DocumentPrintDialog* m_printDialog = nullptr;
    DocumentConfirmDialog* m_confirmDialog = nullptr;
    DocumentVoidDialog* m_voidDialog = nullptr;
    std::shared_ptr<DeliveryOrderHandler> m_reprint;
    Clock::TimerId m_searchTimer = 0;
    int m_listRun = 0;
    bool m_counting = false;
    bool m_loadingList = false;
};
