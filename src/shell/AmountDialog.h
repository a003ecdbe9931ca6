#pragma once

#include "shell/ModalDialog.h"

#include <memory>

class CustomButton;
class CustomLoginInput;
class KeyboardNumeric;
class RectShape;
class SQLite;
class TextField;

// The common body of the shift and cash-deposit dialogs: a title, the employee, an amount typed
// on the shared numeric keypad under KeypadAmountEntry, the currency, a note, OK and Cancel.
// OK writes one row; while that write is pending the touch blocker is up and OK is ignored, so
// a double tap stores one row; a failed write lowers the blocker and the dialog stays open.
class AmountDialog : public ModalDialog
{
    Q_OBJECT
public:
    AmountDialog(const QString& name, QGraphicsItem* parent = nullptr);
    ~AmountDialog() override;

    double amount() const { return m_amount; }
    bool isWriting() const { return m_writing; }
    TextField* amountField() const { return m_amountField; }
    DisplayObject* amountBox() const;
    CustomLoginInput* noteInput() const { return m_note; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }
    TextField* titleField() const { return m_title; }
    TextField* userField() const { return m_user; }

protected:
    struct Texts
    {
        QString title, amountCaption, note, ok, cancel;
        bool showUser = true;
    };
    // Fills the texts, starts the amount at `start`, fades in and opens the keypad.
    void open(const Texts& texts, double start);
    // Writes `row` into `table`; then written(lastId) after the write succeeded.
    void write(const QString& table, const QVariantMap& row);
    // The columns every row of these dialogs carries: device and employee.
    static QVariantMap deviceAndEmployee();
    QString note() const;

    virtual void confirm() = 0;
    virtual void cancel() = 0;
    virtual void written(const QVariant& lastId) = 0;

private:
    void openKeypad();
    void showAmount();

    TextField* m_title = nullptr;
    TextField* m_user = nullptr;
    TextField* m_amountCaption = nullptr;
    RectShape* m_amountBox = nullptr;
    TextField* m_amountField = nullptr;
    TextField* m_currency = nullptr;
    CustomLoginInput* m_note = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
    std::shared_ptr<SQLite> m_db;
    double m_amount = 0;
    bool m_replace = false;
    bool m_writing = false;
};
