#pragma once

#include "options/Documents/DocumentDialog.h"

// The late fiscal confirmation of an invoice: its number, date and amount, and Confirm, which
// reloads the invoice and, while it is still fiscal and unconfirmed, sends it as a subsequent
// submission with the confirmation held. Success sends "refreshList", closes and starts a
// synchronisation of invoices; a failure shows the code, message and identifier returned.
class DocumentConfirmDialog : public DocumentDialog
{
    Q_OBJECT
public:
    static inline const QString REFRESH_LIST = QStringLiteral("refreshList");

    explicit DocumentConfirmDialog(QGraphicsItem* parent = nullptr);

    void _show(const DocumentRow& row, const QString& slide = QStringLiteral("invoice_info"),
               const QVariantMap& params = {});

    CustomButton* okButton() const { return m_ok; }

private:
    void confirm();
    void stopListening();
    void succeeded();

    CustomButton* m_ok = nullptr;
};
