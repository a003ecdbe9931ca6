#pragma once

#include <QtGlobal>

#include <functional>

class ReceiptSource;

// Closes the open order a receipt came from once its document is issued (`active` 0), and
// refreshes the open-order count of the top bar; `done` then, or at once when the receipt did
// not come from an open order. A failed update leaves the order open (logged): the document
// is issued whatever happens to the order.
class OpenOrderClose
{
public:
    static void run(const ReceiptSource* receipt, std::function<void()> done);
    // The id of the open order the receipt came from, while open orders are in use; else 0.
    static qint64 orderToClose(const ReceiptSource* receipt);
};
