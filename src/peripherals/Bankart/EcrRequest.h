#pragma once

#include <QString>

// The payload of a request to the terminal: 20 fields, each followed by FS. Field 0 is the
// header (ten "0", the request type, the receipt flag, "00", for a void the sale's number).
struct EcrRequest
{
    QString type; // "01" sale, "10" void, "00" test, "97" print
    QString receiptFlag = QStringLiteral("1");
    QString voidNumber; // a void: trans_number of the sale
    double amount = 0;  // sale and void, in currency units
    QString printText;  // print: field 16, in the tagged form

    static EcrRequest sale(double amount, bool slipOnInvoice);
    static EcrRequest voidOf(const QString& transNumber, double amount);
    static EcrRequest test();
    static EcrRequest print(const QString& partText);

    QString header() const;
    // The payload in the tagged text form.
    QString payloadText() const;
};
