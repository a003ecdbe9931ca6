/*
 * Hands title and note to the base dialog and, on OK, sends the text and closes; nothing is
 * checked, so an empty note is sent too.
 */
#include "sales/screenMainInvoice/NoteDialog.h"

#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

NoteDialog::NoteDialog(QGraphicsItem* parent)
    : TextLineDialog(QStringLiteral("note_dialog_mc"), QStringLiteral("note_input_mc"), parent)
{
    // A note's article may be long: it wraps over the input's width.
    m_article->setName(QStringLiteral("article_mc"));
    m_article->setWordWrap(true);
    // The width leaves twice the padding free on either side.
    m_article->setBox(panelSize().width() - 4 * Theme::padding, 0);
}

void NoteDialog::_show(const QString& title, const QString& note)
{
    open(QStringLiteral("note_dialog"), QStringLiteral("note"), title, note);
}

void NoteDialog::accepted()
{
    dispatchEvent(NOTE_CHANGED, {{QStringLiteral("note"), input()->_getInputValue()}});
    _hide();
}
