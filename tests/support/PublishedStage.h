#pragma once

#include "ui/Stage.h"

#include <QSize>

#include <memory>

// A real stage of `pixels` at `ratio`, published in the global store as the shell expects it,
// its lists sliding as smoothed bitmaps.
std::unique_ptr<Stage> publishedStage(QSize pixels, double ratio);
