/*
 * Keeps the sums of a receipt that may be paid in several parts. restart() sets the total,
 * showSlide() puts the open rest in the field, and selecting a type or pressing keys changes the
 * amount and then the difference. close() relies on that difference being current, records a
 * payment and leaves the amount as it was, so showSlide() must follow before the next part. A
 * negative total turns the signs round.
 */
#include "checkout/CheckoutAmounts.h"

#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "shell/Keyboards/KeypadAmountEntry.h"

#include <cmath>

int CheckoutAmounts::precision()
{
    return static_cast<int>(Settings::integer(QStringLiteral("number_decimal_precision"), 2));
}

double CheckoutAmounts::round(double value)
{
    return FormatHelper::_roundNum(value, precision());
}

// Leaves the amount and the difference untouched; showSlide() has to follow. Rounding at each step
// keeps binary remainders from adding up over many lines.
void CheckoutAmounts::restart(const QVariantList& lines)
{
    _paymentTotalPrice = 0;
    for (const QVariant& line : lines) {
        _paymentTotalPrice = round(_paymentTotalPrice +
                                   line.toMap().value(QStringLiteral("total_price")).toDouble());
    }
    _payments.clear();
    _invoiceClosed = false;
}

double CheckoutAmounts::remainder() const
{
    double left = _paymentTotalPrice;
    for (const PaymentEntry& p : _payments) {
        left = round(left - p.total);
    }
    return left;
}

void CheckoutAmounts::showSlide()
{
    _paymentAmount = remainder();
    _paymentFullPriceLeft = _paymentAmount;
    _paymentAmountManualSet = false;
    updateAmount();
}

// Must run after every change of the amount. With 12.69 open and 20 in the field the difference is
// 7.31; with 10 it is -2.69.
void CheckoutAmounts::updateAmount()
{
    _paymentTotalDiff = round(_paymentAmount - remainder());
}

// A type's default value replaces even a typed amount and takes the sign of the total: 50 on a
// total of -20 becomes -50. Without a default, a typed amount stays.
void CheckoutAmounts::selectType(const PaymentTypeOption& option)
{
    if (option.default_value_enabled) {
        _paymentAmount = _paymentTotalPrice < 0 ? -option.default_value : option.default_value;
    } else if (!_paymentAmountManualSet) {
        _paymentAmount = _paymentFullPriceLeft;
    }
    updateAmount();
}

void CheckoutAmounts::keyPress(const QString& key)
{
    KeypadAmountEntry::_apply(_paymentAmount, _paymentAmountReset, key);
    _paymentAmountManualSet = true;
    updateAmount();
}

void CheckoutAmounts::keyPressAmount(double value)
{
    _paymentAmountManualSet = true;
    // The sign is read before the reset puts the amount to 0. A field at -12.5 that is reset and
    // given 10 thus becomes -10.
    const bool negative = _paymentAmount < 0;
    if (_paymentAmountReset) {
        _paymentAmount = 0;
        _paymentAmountReset = false;
    }
    _paymentAmount = round(negative ? _paymentAmount - value : _paymentAmount + value);
    updateAmount();
}

bool CheckoutAmounts::settles() const
{
    return _paymentTotalPrice >= 0 ? _paymentTotalDiff >= 0 : _paymentTotalDiff <= 0;
}

// Total 30 with 10 paid records 10 and stays open. Total -15 with -20 in the field gives a change
// of -5, records -15 and settles.
bool CheckoutAmounts::close(const PaymentTypeOption& option,
                            const std::optional<QVariantMap>& reference, bool approved)
{
    double change = 0;
    if (_paymentTotalPrice >= 0) {
        change = _paymentTotalDiff > 0 ? _paymentTotalDiff : 0;
    } else {
        change = _paymentTotalDiff < 0 ? _paymentTotalDiff : 0;
    }
    const bool settled = settles();
    // A and the change are on the grid of the decimals, their difference in binary is not
    // always (20 - 7.31): the stored and pushed amount is the one the customer paid.
    const double total = round(_paymentAmount - change);
    if (total != 0) {
        PaymentEntry e;
        e.payment_id = option.id;
        e.payment_title = option.title;
        e.receive = _paymentAmount;
        e.return_ = change;
        e.total = total;
        e.approved = approved;
        if (reference && !reference->value(QStringLiteral("reference_id")).toString().isEmpty()) {
            e.doc_connect_value = reference->value(QStringLiteral("reference_id")).toString();
            e.doc_connect_full_data = *reference;
        }
        _payments.append(e);
    }
    _invoiceClosed = settled;
    return settled;
}

bool CheckoutAmounts::holdsApprovedPayment() const
{
    for (const PaymentEntry& p : _payments) {
        if (p.approved) {
            return true;
        }
    }
    return false;
}
