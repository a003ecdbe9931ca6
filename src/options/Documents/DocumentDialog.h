#pragma once

#include "options/Documents/DocumentRow.h"
#include "options/OptionDialog.h"

#include <memory>

class InvoiceHandler;
class TextField;

// What the invoice dialogs of the documents screen share: the info slide ("invoice_info_mc")
// with its title, number, date and amount, Cancel (ignored while work runs), the error slide
// with its title, text and Back, the reloading invoice handler and the confirmation hold.
class DocumentDialog : public OptionDialog
{
    Q_OBJECT
public:
    ~DocumentDialog() override;

    QString currentSlide() const { return m_current; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* backButton() const { return m_back; }
    TextField* documentField() const { return m_doc; }
    TextField* errorTitleField() const { return m_errorTitle; }
    TextField* errorField() const { return m_errorText; }

protected:
    // Where the info slide's lines and the error text stand.
    struct Rows
    {
        qreal document;
        qreal date;
        qreal amount;
        qreal error;
    };

    DocumentDialog(const QString& name, const QSizeF& panelSize, const QString& errorSlide,
                   const Rows& rows, QGraphicsItem* parent);

    // Takes the row, moves to `slide` (the one left becomes the previous) and hides both
    // slides; returns the parameters, {"restart": true} where none came. `slide` is a copy:
    // Back passes the previous slide, which the move overwrites.
    QVariantMap enter(const DocumentRow& row, QString slide, const QVariantMap& params);
    // The info slide's title and the row's number, date and amount.
    void showDocument(const char* titleKey);
    // The fiscal refusal as the confirm error slide shows it: code, message and identifier.
    static QString confirmErrorText(const QVariantMap& params);

    // The invoice synchronisation leaves a held invoice alone, so it is never sent twice.
    void holdConfirmation(qint64 id);
    void releaseConfirmation();

    void hidden() override;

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
    CustomButton* m_cancel = nullptr;
    TextField* m_errorTitle = nullptr;
    TextField* m_errorText = nullptr;
    CustomButton* m_back = nullptr;
    // Work runs: Cancel does nothing and the work's own button waits.
    bool m_busy = false;

private:
    qint64 m_heldId = 0;
};
