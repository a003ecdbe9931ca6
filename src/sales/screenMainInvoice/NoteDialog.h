#pragma once

#include "sales/screenMainInvoice/TextLineDialog.h"

// One line of free text: a receipt line's note, or the note of a new open order's position.
// `_show(title, note)` sends "dialogOpened"; OK sends "noteChanged" {note} as typed and then
// closes; every close sends "dialogClosed" first.
class NoteDialog : public TextLineDialog
{
    Q_OBJECT
public:
    static inline const QString NOTE_CHANGED = QStringLiteral("noteChanged");

    explicit NoteDialog(QGraphicsItem* parent = nullptr);

    void _show(const QString& title, const QString& note);

    TextField* articleField() const { return m_article; }

protected:
    void accepted() override;
};
