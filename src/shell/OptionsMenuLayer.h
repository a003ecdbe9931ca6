#pragma once

#include "shell/ShellSlide.h"

// What the shell asks of the options menu, the layer over the sales and open-orders slides that
// the main screen creates and publishes under OPTIONS_MENU.
class OptionsMenuLayer : public ShellSlide
{
    Q_OBJECT
public:
    using ShellSlide::ShellSlide;

    // Writes the logged-in employee's name into the side menu.
    virtual void _setPermissions() = 0;
};
