#pragma once

#include "documents/InvoiceData.h"

#include <QVariantMap>

// The values that the print template "invoice" refers to, built from an invoice record and the
// number of copies printed so far (a copy count of 1 or more labels the number as a copy).
class InvoicePrintData
{
public:
    static QVariantMap build(const InvoiceData& record, int copyCount);
};
