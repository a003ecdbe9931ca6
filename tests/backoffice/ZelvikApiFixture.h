#pragma once

#include "BackofficeSim.h"

#include "backoffice/ZelvikAPI.h"
#include "core/Settings.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The API client on a private data directory, talking to the back-office simulator.
class ZelvikApiFixture : public ::testing::Test
{
protected:
    // Fresh settings in a private data directory, secrets kept in a file.
    void freshSettings()
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
    }

    // A simulator started with `simArgs`, the register pointed at it.
    void startSim(const QStringList& simArgs = {})
    {
        m_sim = std::make_unique<BackofficeSim>(simArgs);
        ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
        m_sim->pointRegisterAtIt();
    }

    void TearDown() override
    {
        // Nothing of this test may still be on its way when the next one starts.
        testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 10000);
        m_sim.reset();
        m_dir.reset();
    }

    // Runs the loop until the client has finished and a final event has come.
    static std::optional<CustomEvent> waitOutcome(EventRecorder& rec, int timeoutMs = 15000)
    {
        const auto e = rec.waitFor({"complete", "error", "authError"}, timeoutMs);
        testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 5000);
        testloop::runUntilIdle();
        return e;
    }

    // Signs in as the simulator's demo user; whether that was answered as complete.
    static bool connectDemo()
    {
        EventRecorder rec(ZelvikAPI::dispatcher(), {"complete", "error", "authError"});
        if (!ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                 BackofficeSim::demoCode())) {
            return false;
        }
        const auto e = waitOutcome(rec);
        return e && e->type() == "complete";
    }

    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<BackofficeSim> m_sim;
};
