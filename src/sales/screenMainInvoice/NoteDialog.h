#pragma once

#include "shell/ModalDialog.h"

class CustomButton;
class CustomLoginInput;
class TextField;

// One line of free text: a receipt line's note, or the note of a new open order's position.
// `_show(title, note)` sends "dialogOpened"; OK sends "noteChanged" {note} as typed and then
// closes; every close sends "dialogClosed" first.
class NoteDialog : public ModalDialog
{
    Q_OBJECT
public:
    static inline const QString NOTE_CHANGED = QStringLiteral("noteChanged");

    explicit NoteDialog(QGraphicsItem* parent = nullptr);
    ~NoteDialog() override;

    void _show(const QString& title, const QString& note);
    void _hide(bool immediate = false) override;

    CustomLoginInput* input() const { return m_input; }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }
    TextField* articleField() const { return m_article; }

private:
    TextField* m_title = nullptr;
    TextField* m_article = nullptr;
    CustomLoginInput* m_input = nullptr;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
};
