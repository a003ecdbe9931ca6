#pragma once

#include <QString>
#include <QVariantMap>

// The back-office simulator's demo templates, pulled once through the back-office client, and
// the print data of an invoice as the invoice handler shapes it.
namespace PrintingDemo {

// "invoice", "order" and "delivery_order"; empty when the simulator could not be reached.
QVariantMap templates();
QVariantMap invoiceData(int lines = 3);
// The 60-digit fiscal QR value of the demo invoice.
QString qrValue();
// Names on the demo invoice, with the Slovene, Croatian and Polish letters.
QStringList names();

} // namespace PrintingDemo
