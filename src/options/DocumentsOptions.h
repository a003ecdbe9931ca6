#pragma once

#include "options/HistoryListScreen.h"

#include <memory>

class DeliveryOrderHandler;
class DocumentConfirmDialog;
class DocumentList;
class DocumentPrintDialog;
class DocumentVoidDialog;

// The documents screen: the invoices and (while delivery orders are in use) delivery orders of
// the history window, newest first and at most 50, with the window's counts, a search by
// number or prefixes 0.3 s after the last key, and per row Print (the copy dialog, or a direct
// reprint of a delivery order), Confirm and Void.
class DocumentsOptions : public HistoryListScreen
{
    Q_OBJECT
public:
    // `dialogParent` hosts the dialogs at the stage's origin.
    DocumentsOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);
    ~DocumentsOptions() override;

    // The statements, for the searches and windows they are run with.
    static QString countStatement(const HistoryWindow& window, bool deliveryOrders);
    static QString listStatement(const HistoryWindow& window, bool deliveryOrders, bool search);

    DocumentList* list() const;
    TextField* unconfirmedField() const { return m_unconfirmed; }
    DocumentPrintDialog* printDialog() const { return m_printDialog; }
    DocumentConfirmDialog* confirmDialog() const { return m_confirmDialog; }
    DocumentVoidDialog* voidDialog() const { return m_voidDialog; }
    bool isLoading() const { return listLoading() || counting(); }

protected:
    QString countQuery() const override;
    void showCount(const QVariantList& rows) override;
    void hideCount() override;
    QString listQuery(bool search) const override;
    ScrollList* newList(const QRectF& bounds) override;
    void layOut() override;
    void closed() override;

private:
    void buttonTapped(const CustomEvent& e);
    void reprintDeliveryOrder(qint64 id);

    TextField* m_unconfirmed = nullptr;
    DocumentPrintDialog* m_printDialog = nullptr;
    DocumentConfirmDialog* m_confirmDialog = nullptr;
    DocumentVoidDialog* m_voidDialog = nullptr;
    std::shared_ptr<DeliveryOrderHandler> m_reprint;
};
