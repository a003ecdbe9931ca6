#pragma once

#include "options/Documents/DocumentRow.h"
#include "shell/ModalDialog.h"

#include <memory>

class CustomButton;
class InvoiceHandler;
class TextField;

// The late fiscal confirmation of an invoice: its number, date and amount, and Confirm, which
// reloads the invoice and, while it is still fiscal and unconfirmed, sends it as a subsequent
// submission with the confirmation held. Success sends "refreshList", closes and starts a
// synchronisation of invoices; a failure shows the code, message and identifier returned.
class DocumentConfirmDialog : public ModalDialog
{
    Q_OBJECT
public:
    static inline const QString REFRESH_LIST = QStringLiteral("refreshList");

    explicit DocumentConfirmDialog(QGraphicsItem* parent = nullptr);
    ~DocumentConfirmDialog() override;

    void _show(const DocumentRow& row, const QString& slide = QStringLiteral("invoice_info"),
               const QVariantMap& params = {});
    void _hide(bool immediate = false) override;

    QString currentSlide() const { return m_current; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* backButton() const { return m_back; }
    TextField* documentField() const { return m_doc; }
    TextField* errorField() const { return m_errorText; }

protected:
    void hidden() override;

private:
    void confirm();
    void stopListening();
    void succeeded();

    DocumentRow m_row;
    QString m_current;
    QString m_previous;
    std::shared_ptr<InvoiceHandler> m_handler;
    DisplayObject* m_info = nullptr;
    DisplayObject* m_error = nullptr;
    TextField* m_title = nullptr;
    TextField* m_doc = nullptr;
    TextField* m_date = nullptr;
    TextField* m_amount = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
    TextField* m_errorTitle = nullptr;
    TextField* m_errorText = nullptr;
    CustomButton* m_back = nullptr;
    qint64 m_heldId = 0;
    bool m_confirming = false;
};
