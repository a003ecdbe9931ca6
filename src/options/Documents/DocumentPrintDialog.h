#pragma once

#include "options/Documents/DocumentRow.h"
#include "shell/ModalDialog.h"

#include <memory>

class CustomButton;
class CustomLoginInput;
class InvoiceHandler;
class SQLite;
class TextField;

// The invoice copy dialog: the invoice's number, date, amount and earlier copies, a note, and
// Print, which prints one more copy through the invoice handler (the handler records the
// "print_copy" event) and then starts a synchronisation of invoices. A failed print shows the
// error slide by printer type; Back returns with the note kept.
class DocumentPrintDialog : public ModalDialog
{
    Q_OBJECT
public:
    explicit DocumentPrintDialog(QGraphicsItem* parent = nullptr);
    ~DocumentPrintDialog() override;

    void _show(const DocumentRow& row, const QString& slide = QStringLiteral("invoice_info"),
               const QVariantMap& params = {});
    void _hide(bool immediate = false) override;

    QString currentSlide() const { return m_current; }
    QString previousSlide() const { return m_previous; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* backButton() const { return m_back; }
    CustomLoginInput* noteField() const { return m_note; }
    TextField* copiesField() const { return m_copies; }
    TextField* documentField() const { return m_doc; }
    TextField* errorField() const { return m_errorText; }

    // The error text for a printer type, as the print service names it.
    static QString errorTextKey(const QString& printerType);

protected:
    void layOut() override;
    void hidden() override;

private:
    void printCopy();
    void readCopyCount();

    DocumentRow m_row;
    QString m_current;
    QString m_previous;
    std::shared_ptr<InvoiceHandler> m_handler;
    std::shared_ptr<SQLite> m_db;
    DisplayObject* m_info = nullptr;
    DisplayObject* m_error = nullptr;
    TextField* m_title = nullptr;
    TextField* m_doc = nullptr;
    TextField* m_date = nullptr;
    TextField* m_amount = nullptr;
    TextField* m_copies = nullptr;
    CustomLoginInput* m_note = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
    TextField* m_errorTitle = nullptr;
    TextField* m_errorText = nullptr;
    CustomButton* m_back = nullptr;
    bool m_printing = false;
};
