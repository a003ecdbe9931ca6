/*
 * Checks the typed lot number when the dialog is accepted: a bad one shows the error and leaves
 * the dialog open, a good one is sent and the dialog closes.
 */
#include "sales/screenMainInvoice/LotNumberDialog.h"

#include "shell/CustomLoginInput.h"

namespace {

// The whole number the leading digits of a text give, or -1 when they give none.
int leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isDigit()) {
        ++i;
    }
    return i == 0 ? -1 : text.left(i).toInt();
}

} // namespace

LotNumberDialog::LotNumberDialog(QGraphicsItem* parent)
    : TextLineDialog(QStringLiteral("lot_number_dialog_mc"), QStringLiteral("lot_input_mc"), parent)
{
}

bool LotNumberDialog::valid(const QString& text)
{
    if (text.size() != 6) {
        return false;
    }
    bool isNumber = false;
    text.toDouble(&isNumber);
    if (!isNumber) {
        return false;
    }
    // "311299" gives day 31 and month 12 and passes; "321299" fails on the day. The last two
    // characters have no range of their own.
    const int day = leadingNumber(text.mid(0, 2));
    const int month = leadingNumber(text.mid(2, 2));
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

void LotNumberDialog::_show(const QString& title, const QString& lotNumber)
{
    open(QStringLiteral("lot_number_dialog"), QStringLiteral("number"), title, lotNumber);
}

void LotNumberDialog::accepted()
{
    const QString text = input()->_getInputValue();
    if (!valid(text)) {
        input()->_showError();
        return;
    }
    // The number goes out before _hide, while the dialog is still open.
    dispatchEvent(LOT_NUMBER_CHANGED, {{QStringLiteral("lot_number"), text}});
    _hide();
}
