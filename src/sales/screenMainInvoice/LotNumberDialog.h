#pragma once

#include "shell/ModalDialog.h"

class CustomButton;
class CustomLoginInput;
class TextField;

// A six-character lot number whose first two characters give a day (1-31) and the next two a
// month (1-12). OK with a valid number sends "lotNumberChanged" {lot_number} and closes; an
// invalid one shows the input's error look. Every close sends "dialogClosed" first.
class LotNumberDialog : public ModalDialog
{
    Q_OBJECT
public:
    static inline const QString LOT_NUMBER_CHANGED = QStringLiteral("lotNumberChanged");

    explicit LotNumberDialog(QGraphicsItem* parent = nullptr);
    ~LotNumberDialog() override;

    void _show(const QString& title, const QString& lotNumber = {});
    void _hide(bool immediate = false) override;
    static bool valid(const QString& text);

    CustomLoginInput* input() const { return m_input; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }

private:
    TextField* m_title = nullptr;
    TextField* m_article = nullptr;
    CustomLoginInput* m_input = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
};
