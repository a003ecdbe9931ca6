#pragma once

#include "shell/ModalDialog.h"

class CustomButton;
class CustomLoginInput;
class TextField;

// One line of text asked for an article: a title, the article's name, the input, Cancel and
// OK. Opening sends "dialogOpened"; every close of an open dialog sends "dialogClosed" first.
class TextLineDialog : public ModalDialog
{
    Q_OBJECT
public:
    ~TextLineDialog() override;

    void _hide(bool immediate = false) override;

    CustomLoginInput* input() const { return m_input; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }

protected:
    TextLineDialog(const QString& name, const QString& inputName, QGraphicsItem* parent);

    // The texts of `keys` ("<keys>_title", "<keys>_<inputKey>", "<keys>_button_ok" and
    // "_button_cancel"), the article and the input's value; then opens.
    void open(const QString& keys, const QString& inputKey, const QString& article,
              const QString& value);
    // OK was tapped.
    virtual void accepted() = 0;

    TextField* m_article = nullptr;

private:
    TextField* m_title = nullptr;
    CustomLoginInput* m_input = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
};
