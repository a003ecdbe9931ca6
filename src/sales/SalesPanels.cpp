/*
 * Works out the middle and right-hand areas from the stage size read at each call, storing
 * nothing.
 */
#include "sales/SalesPanels.h"

#include "shell/GlobalStore.h"
#include "shell/OptionsMenuLayer.h"

#include <algorithm>

namespace {

constexpr qreal kTopBar = OptionsMenuLayer::kTopBarHeight;
constexpr qreal kRailW = 58;

} // namespace

QRectF SalesPanels::middle()
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    // At w = 1024 the middle runs from 481 to 965 and the rail starts at 966.
    return QRectF(kLeftW + 1, kTopBar, std::max<qreal>(w - 540, 0), h - 1 - kTopBar);
}

QRectF SalesPanels::rail()
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    return QRectF(w - kRailW, kTopBar, kRailW, h - kTopBar);
}
