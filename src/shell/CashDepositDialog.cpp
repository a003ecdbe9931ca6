/*
 * Fills in the steps that AmountDialog leaves open for a cash deposit: _show passes the texts and
 * a starting amount of 0, confirm builds the row for the deposits table, and written closes the
 * dialog and starts the synchronisation.
 */
#include "shell/CashDepositDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"

CashDepositDialog::CashDepositDialog(QGraphicsItem* parent)
    : AmountDialog(QStringLiteral("cash_deposit_dialog_mc"), parent)
{
}

void CashDepositDialog::_show()
{
    Texts t;
    t.title = LangPack::tr(QStringLiteral("deposit_dialog_title"));
    t.amountCaption = LangPack::tr(QStringLiteral("deposit_dialog_amount"));
    t.note = LangPack::tr(QStringLiteral("deposit_dialog_note"));
    t.ok = LangPack::tr(QStringLiteral("deposit_dialog_button_ok"));
    t.cancel = LangPack::tr(QStringLiteral("deposit_dialog_button_cancel"));
    t.showUser = false;
    open(t, 0);
}

void CashDepositDialog::confirm()
{
    // The shared columns come first and the deposit's own are added to them.
    QVariantMap row = deviceAndEmployee();
    row.insert(QStringLiteral("id"), QStringLiteral("new"));
    row.insert(QStringLiteral("deposit_datetime"), FormatHelper::_getNow(true));
    row.insert(QStringLiteral("amount"), amount());
    row.insert(QStringLiteral("note"), note());
    write(QStringLiteral("deposits"), row);
}

void CashDepositDialog::written(const QVariant&)
{
    // Reached after a successful insert alone, so the new row is already stored when the
    // synchronisation starts.
    _hide(false);
    Sync::_exec({QStringLiteral("deposits")});
}

void CashDepositDialog::cancel()
{
    _hide(false);
}
