#pragma once

#include "documents/InvoiceData.h"
#include "options/Documents/DocumentDialog.h"

#include <optional>

class CustomLoginInput;
class DocumentNumbering;

// The full void of an issued invoice: its number, date and amount, a reason, and Void, which
// reloads the invoice, takes the next invoice number and stores, in one handler operation, the
// "void" event, the reversal invoice (lines and payments negated, one reference to the voided
// invoice) and the voided mark on both. A fiscal reversal is then confirmed with its
// confirmation held; a refusal offers Retry and Ignore. Done: "refreshList", close and a
// synchronisation of invoices.
class DocumentVoidDialog : public DocumentDialog
{
    Q_OBJECT
public:
    static inline const QString REFRESH_LIST = QStringLiteral("refreshList");

    explicit DocumentVoidDialog(QGraphicsItem* parent = nullptr);
    ~DocumentVoidDialog() override;

    // A row already voided is refused: the dialog stays as it is.
    void _show(const DocumentRow& row, const QString& slide = QStringLiteral("invoice_info"),
               const QVariantMap& options = {});

    // The reversal invoice built from the loaded one, taken `number` (a "numberTaken" record),
    // for `employee` at `issueTime`.
    static InvoiceData reversal(const InvoiceData& voided, const DocumentRow& row,
                                const QVariantMap& number, const QVariantMap& employee,
                                const QString& issueTime);

    CustomButton* voidButton() const { return m_void; }
    CustomButton* retryButton() const { return m_retry; }
    CustomButton* ignoreButton() const { return m_ignore; }
    CustomLoginInput* reasonInput() const { return m_reason; }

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

    std::shared_ptr<DocumentNumbering> m_numbering;
    QVariantMap m_voidedHead;
    std::optional<InvoiceData> m_voided;
    QString m_reasonText;
    CustomLoginInput* m_reason = nullptr;
    CustomButton* m_void = nullptr;
    CustomButton* m_retry = nullptr;
    CustomButton* m_ignore = nullptr;
};
