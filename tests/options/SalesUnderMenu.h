/*
 * Registers the sales slides before the base set-up runs, and replaces the factories of "invoice"
 * and "orders" with empty ones after the base tear-down.
 */
#pragma once

#include "OptionsFixture.h"

#include "sales/screenMainInvoice/ScreenInvoice.h"

// The real sales slides under the real menu.
class SalesUnderMenu : public OptionsApp
{
protected:
    void SetUp() override
    {
        ScreenInvoice::registerSlides();
        OptionsApp::SetUp();
    }
    void TearDown() override
    {
        OptionsApp::TearDown();
        ScreenMain::setSlideFactory("invoice", {});
        ScreenMain::setSlideFactory("orders", {});
    }
};
