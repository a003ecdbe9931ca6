/*
 * Asks for the cash amount at the start or end of a shift and writes it as one row of the shifts
 * table. _show() picks the kind, confirm() builds the matching row, and written() takes over the
 * resulting id and reports back.
 */
#include "shell/ShiftDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

ShiftDialog::ShiftDialog(QGraphicsItem* parent)
    : AmountDialog(QStringLiteral("shift_dialog_mc"), parent)
{
}

void ShiftDialog::_show()
{
    // Fixed here for the whole dialog, so confirm() writes the kind whose texts were shown even if
    // _shiftDbId changes meanwhile.
    m_kind = _shiftDbId > 0 ? 2 : 1;
    const bool opening = m_kind == 1;
    Texts t;
    t.title = LangPack::tr(opening ? QStringLiteral("shift_dialog_login_title")
                                   : QStringLiteral("shift_dialog_logout_title"));
    t.amountCaption = LangPack::tr(opening ? QStringLiteral("shift_dialog_login_amount")
                                           : QStringLiteral("shift_dialog_logout_amount"));
    t.note = LangPack::tr(QStringLiteral("shift_dialog_note"));
    t.ok = LangPack::tr(QStringLiteral("shift_dialog_button_ok"));
    t.cancel = LangPack::tr(QStringLiteral("shift_dialog_button_cancel"));
    open(t, opening ? Settings::number(SettingsKeys::amount_min) : 0);
}

void ShiftDialog::confirm()
{
    QVariantMap row = deviceAndEmployee();
    const QString now = FormatHelper::_getNow(true);
    if (m_kind == 1) {
        // An opening row carries the word "new" where a closing row carries the shift's id.
        row.insert(QStringLiteral("id"), QStringLiteral("new"));
        row.insert(QStringLiteral("datetime_start"), now);
        row.insert(QStringLiteral("amount_start"), amount());
        row.insert(QStringLiteral("note_start"), note());
    } else {
        row.insert(QStringLiteral("id"), _shiftDbId);
        row.insert(QStringLiteral("datetime_end"), now);
        row.insert(QStringLiteral("amount_end"), amount());
        row.insert(QStringLiteral("note_end"), note());
    }
    write(QStringLiteral("shifts"), row);
}

void ShiftDialog::written(const QVariant& lastId)
{
    // Stored before the event goes out, so a listener for "confirm" already finds the new id.
    _shiftDbId = lastId.toLongLong();
    _hide(true);
    dispatchAction(QStringLiteral("confirm"));
    Sync::_exec({QStringLiteral("shifts")});
}

void ShiftDialog::cancel()
{
    _hide(false);
    dispatchAction(QStringLiteral("cancel"));
}
