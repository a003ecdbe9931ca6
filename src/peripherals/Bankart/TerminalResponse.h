#pragma once

#include <QStringList>
#include <QVariantMap>

// The terminal's final message "10" as a record keyed by the columns of
// payment_transactions_bankart, and the rules that keep card data out of what is kept.
class TerminalResponse
{
public:
    // The record read from the fields of a final message (missing fields read as empty text,
    // missing amounts as 0). Card data is already redacted.
    static QVariantMap fromFields(const QStringList& fields);

    // The display text: cut before the first double blank that starts after the first character.
    static QString displayText(const QString& field);
    // The cryptogram of tag 9F26 up to tag 9F27, else 16 digest characters of the transaction.
    static QString referenceId(const QString& emvData, const QString& tid,
                               const QString& transNumber, const QString& transDate,
                               const QString& transTime);
    // Field read as cents, in currency units to 2 decimals; empty or unreadable is 0.
    static double amount(const QString& field);

    // First 6 and last 4 characters kept, the rest "*".
    static QString maskCardNumber(const QString& number);
    // A message as it may be logged: a final message with its card number masked and its PIN
    // block emptied; other bytes unchanged.
    static QByteArray redactedFrame(const QByteArray& frame);

    // The columns of payment_transactions_bankart that take the response's values.
    static const QStringList& storedColumns();

    static constexpr int kCardNumberField = 6;
    static constexpr int kPinBlockField = 32;
};
