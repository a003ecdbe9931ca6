#pragma once

#include "options/Documents/DocumentDialog.h"

class CustomLoginInput;
class SQLite;

// The invoice copy dialog: the invoice's number, date, amount and earlier copies, a note, and
// Print, which prints one more copy through the invoice handler (the handler records the
// "print_copy" event) and then starts a synchronisation of invoices. A failed print shows the
// error slide by printer type; Back returns with the note kept.
class DocumentPrintDialog : public DocumentDialog
{
    Q_OBJECT
public:
    explicit DocumentPrintDialog(QGraphicsItem* parent = nullptr);

    void _show(const DocumentRow& row, const QString& slide = QStringLiteral("invoice_info"),
               const QVariantMap& params = {});

    QString previousSlide() const { return m_previous; }
    CustomButton* okButton() const { return m_ok; }
    CustomLoginInput* noteField() const { return m_note; }
    TextField* copiesField() const { return m_copies; }

    // The error text for a printer type, as the print service names it.
    static QString errorTextKey(const QString& printerType);

private:
    void printCopy();
    void readCopyCount();

    std::shared_ptr<SQLite> m_db;
    TextField* m_copies = nullptr;
    CustomLoginInput* m_note = nullptr;
    CustomButton* m_ok = nullptr;
};
