#pragma once

#include "shell/ShellSlide.h"

// What the shell asks of the options menu, the layer over the sales and open-orders slides that
// the main screen creates and publishes under OPTIONS_MENU.
class OptionsMenuLayer : public ShellSlide
{
    Q_OBJECT
public:
    using ShellSlide::ShellSlide;

    // Height of the top bar in design units: the slides under the layer start below it.
    static constexpr qreal kTopBarHeight = 64;

    // Writes the logged-in employee's name into the side menu.
    virtual void _setPermissions() = 0;
};
