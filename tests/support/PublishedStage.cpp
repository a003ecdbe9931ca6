/*
 * Creates a stage and registers it with its scale in the global store, which gets a raw pointer
 * while the caller owns the stage.
 */
#include "PublishedStage.h"

#include "shell/GlobalStore.h"

std::unique_ptr<Stage> publishedStage(QSize pixels, double ratio)
{
    auto stage = std::make_unique<Stage>(OsInfo::Linux);
    stage->resize(pixels);
    GlobalStore::setObject(GlobalStore::STAGE, stage.get());
    GlobalStore::setScale(ratio, pixels.width(), pixels.height());
    GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
    GlobalStore::set(GlobalStore::SLIDER_USE_SMOOTHING, true);
    return stage;
}
