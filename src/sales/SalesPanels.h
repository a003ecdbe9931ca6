#pragma once

#include <QRectF>
#include <QtGlobal>

// The two sales screens share one frame below the top bar: a panel on the left (the receipt,
// or the open orders), the tiles in the middle, and a rail of groups on the right.
class SalesPanels
{
public:
    static constexpr qreal kLeftW = 480;

    // The middle, up to the rail's tabs, so that search rows keep their prices clear of them.
    static QRectF middle();
    static QRectF rail();
};
