#pragma once

#include <QString>

// The Slovene fiscal protection code (ZOI) and the QR value printed on the receipt. Pure
// functions of their arguments and the company's tax number.
class FursCode
{
public:
    // `company_vat_num` with every blank and then every "SI" removed.
    static QString taxNumber();
    static QString taxNumber(const QString& vatSetting);

    // MD5 (32 lowercase hex digits) of tax number, issue time, invoice number, premise
    // prefix, device prefix and total, joined without separators.
    static QString zoi(const QString& taxNumber, const QString& issueTime, qint64 invoiceNumber,
                       const QString& premisePrefix, const QString& devicePrefix, double total);

    // The code as a 39-digit decimal, the tax number, twelve digits of the issue time and a
    // check digit. Empty when the code is not a hexadecimal number of at most 128 bits.
    static QString qrValue(const QString& zoi, const QString& issueTime, const QString& taxNumber);

    // Decimal digits of a hexadecimal number of any length; empty for a text that is not one.
    static QString hexToDecimal(const QString& hex);

    static bool verifyCode(const QString& text);
};
