#pragma once

#include "shell/ModalDialog.h"

#include <QPointer>
#include <functional>

class CustomButton;
class KeyboardNumeric;
class TextField;

// The document discount, typed on the shared numeric keypad as whole percentages. Every key
// sends "dialogAction" {type "changed", data: percent}; Clear sends {type "cleared"}.
class MasterDiscountDialog : public ModalDialog
{
    Q_OBJECT
public:
    explicit MasterDiscountDialog(QGraphicsItem* parent = nullptr);
    ~MasterDiscountDialog() override;

    // The discount in force when the dialog opens.
    void setCurrentSource(std::function<double()> source) { m_source = std::move(source); }
    void _show();

    double amount() const { return m_amount; }
    TextField* amountField() const { return m_amountField; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* clearButton() const { return m_clear; }

private:
    void openKeypad();
    void showAmount();

    std::function<double()> m_source;
    double m_amount = 0;
    bool m_reset = false;
    TextField* m_title = nullptr;
    TextField* m_label = nullptr;
    TextField* m_amountField = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_clear = nullptr;
    QPointer<KeyboardNumeric> m_keypad;
};
