#pragma once

#include <QString>

// Print templates in the register's template markup: 42 columns, each block on one line.
// Together they use every container (the "_row" lists, partner, bon_data, fiscal_data, footer),
// every leaf (text, barcode of the three types, new_line) and every attribute value.
class DemoTemplates
{
public:
    static QString invoice();
    static QString order();
    static QString deliveryOrder();
};
