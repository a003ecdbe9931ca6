#pragma once

#include "OptionsFixture.h"

#include "core/LangPack.h"
#include "options/SetupOptions.h"
#include "shell/PreventTouchOverlay.h"

// The register signed in as the demo manager, with the setup screen reached from the side menu.
class SetupApp : public OptionsApp
{
protected:
    SetupOptions* setup() const { return qobject_cast<SetupOptions*>(menu()->subScreen("setup")); }
    void openSetup()
    {
        openSideMenu();
        tapEntry("setup");
        ASSERT_TRUE(setup());
        ASSERT_TRUE(pump([&] { return setup()->isOpen() && setup()->alpha() == 1; }));
    }
    PreventTouchOverlay* blocker() const
    {
        return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    }
    QString tr(const char* key) const { return LangPack::tr(QString::fromLatin1(key)); }
};
