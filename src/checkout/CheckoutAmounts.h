#pragma once

#include "checkout/PaymentEntry.h"
#include "checkout/PaymentTypeOption.h"

#include <QList>
#include <QVariantList>

#include <optional>

// The payment slide's arithmetic: the receipt total, the amount in the field, the difference
// to what remains, the keypad's effect on the amount and the close rule that records a payment
// and says whether the receipt is settled. Amounts are rounded to `number_decimal_precision`.
class CheckoutAmounts
{
public:
    double _paymentTotalPrice = 0;
    double _paymentAmount = 0;
    double _paymentTotalDiff = 0;
    double _paymentFullPriceLeft = 0;
    bool _paymentAmountManualSet = false;
    bool _paymentAmountReset = false;
    QList<PaymentEntry> _payments;
    bool _invoiceClosed = false;

    static int precision();
    static double round(double value);

    // Restart: the total from the lines' `total_price`, rounded after each addition; no
    // payments, not settled.
    void restart(const QVariantList& lines);
    // At every showing of the slide: the amount becomes what remains to be paid.
    void showSlide();
    double remainder() const;
    void updateAmount();
    void selectType(const PaymentTypeOption& option);
    void keypadOpened() { _paymentAmountReset = true; }
    void keyPress(const QString& key);
    void keyPressAmount(double value);

    // The settle test on the current difference.
    bool settles() const;
    // The close rule: records the payment (when its total is not 0) and answers whether the
    // receipt is settled. `reference` is the terminal's, the service's or a typed result.
    bool close(const PaymentTypeOption& option,
               const std::optional<QVariantMap>& reference = std::nullopt, bool approved = false);
    // An approved card or mobile payment is among the payments: the receipt can only be
    // settled from here.
    bool holdsApprovedPayment() const;
};
