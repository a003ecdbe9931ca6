#pragma once

#include "shell/GlobalStore.h"
#include "support/FakeClockScope.h"
#include "support/PublishedStage.h"
#include "support/SceneDriver.h"
#include "ui/Stage.h"

#include <gtest/gtest.h>

#include <memory>

// A real stage on a fake clock, published in the global store as the shell expects it, with
// a driver for the pointer and keys. `ratio` 1 draws the design 1:1 on 960 x 720 pixels.
class ShellScene : public ::testing::Test
{
protected:
    void SetUp() override { makeStage(QSize(960, 720), 1); }
    void TearDown() override
    {
        driver.reset();
        stage.reset();
        GlobalStore::set(GlobalStore::STAGE, QVariant());
        GlobalStore::setScale(1, 960, 720);
    }
    void makeStage(const QSize& pixels, double ratio)
    {
        driver.reset();
        stage = publishedStage(pixels, ratio);
        stage->startFrameLoop();
        driver = std::make_unique<SceneDriver>(*stage);
    }
    // A layer of the stage scaled to design units, as screens are.
    DisplayObject* screenLayer()
    {
        DisplayObject* l = stage->layer(Stage::Layer::Screens);
        return l;
    }
    void step(qint64 ms) { clock.advance(ms); }

    FakeClockScope clock;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<SceneDriver> driver;
};
