#pragma once

#include "documents/InvoiceData.h"
#include "options/Documents/DocumentRow.h"
#include "shell/ModalDialog.h"

#include <memory>
#include <optional>

class CustomButton;
class CustomLoginInput;
class DocumentNumbering;
class InvoiceHandler;
class TextField;

// The full void of an issued invoice: its number, date and amount, a reason, and Void, which
// reloads the invoice, takes the next invoice number and stores, in one handler operation, the
// "void" event, the reversal invoice (lines and payments negated, one reference to the voided
// invoice) and the voided mark on both. A fiscal reversal is then confirmed with its
// confirmation held; a refusal offers Retry and Ignore. Done: "refreshList", close and a
// synchronisation of invoices.
class DocumentVoidDialog : public ModalDialog
{
    Q_OBJECT
public:
    static inline const QString REFRESH_LIST = QStringLiteral("refreshList");

    explicit DocumentVoidDialog(QGraphicsItem* parent = nullptr);
    ~DocumentVoidDialog() override;

    // A row already voided is refused: the dialog stays as it is.
    void _show(const DocumentRow& row, const QString& slide = QStringLiteral("invoice_info"),
               const QVariantMap& options = {});
    void _hide(bool immediate = false) override;

    // The reversal invoice built from the loaded one, taken `number` (a "numberTaken" record),
    // for `employee` at `issueTime`.
    static InvoiceData reversal(const InvoiceData& voided, const DocumentRow& row,
                                const QVariantMap& number, const QVariantMap& employee,
                                const QString& issueTime);

    QString currentSlide() const { return m_current; }
    CustomButton* voidButton() const { return m_void; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* retryButton() const { return m_retry; }
    CustomButton* ignoreButton() const { return m_ignore; }
    CustomButton* backButton() const { return m_back; }
    CustomLoginInput* reasonInput() const { return m_reason; }
    TextField* documentField() const { return m_doc; }
    TextField* errorTitleField() const { return m_errorTitle; }
    TextField* errorField() const { return m_errorText; }

protected:
    void hidden() override;

private:
    void startVoid();
    void loaded();
    void numbered(const QVariantMap& number);
    void stored(qint64 number);
    void confirm();
    void finish();
    void backToInfo();
    void dbError();
    void stopListening();

    DocumentRow m_row;
    QString m_current;
    std::shared_ptr<InvoiceHandler> m_handler;
    std::shared_ptr<DocumentNumbering> m_numbering;
    QVariantMap m_voidedHead;
    std::optional<InvoiceData> m_voided;
    QString m_reasonText;
    DisplayObject* m_info = nullptr;
    DisplayObject* m_error = nullptr;
    TextField* m_title = nullptr;
    TextField* m_doc = nullptr;
    TextField* m_date = nullptr;
    TextField* m_amount = nullptr;
    CustomLoginInput* m_reason = nullptr;
    CustomButton* m_void = nullptr;
    CustomButton* m_cancel = nullptr;
    TextField* m_errorTitle = nullptr;
    TextField* m_errorText = nullptr;
    CustomButton* m_retry = nullptr;
    CustomButton* m_ignore = nullptr;
    CustomButton* m_back = nullptr;
    qint64 m_heldId = 0;
    bool m_running = false;
};
