#pragma once

#include "backoffice/BackofficeSim.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/SyncSocket/SyncSocketServer.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/Main.h"
#include "shell/Preload.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenActivate.h"
#include "shell/ScreenMain.h"
#include "shell/screenMainPIN/ScreenPIN.h"
#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/SceneDriver.h"
#include "support/TempDataDir.h"
#include "ui/Stage.h"
#include "ui/TextField.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// The whole register in a test: Main on a real stage (offscreen) over a data directory of its
// own, a fake clock that the pump moves on a little faster than real time (so fades and the
// overlay's waits pass while real network work runs), and the back-office simulator.
class ShellApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::make_unique<TempDataDir>();
        Settings::_init();
        LangPack::_loadLangPack("");
        ScreenMain::setTransferPort(0); // a free port: other tests run beside this one
    }

    void TearDown() override
    {
        driver.reset();
        pump([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); }, 20000);
        main.reset();
        SyncSocketServer::_stopServer();
        testloop::runUntilIdle();
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant());
        sim.reset();
        dir.reset();
    }

    void startSim(const QStringList& args = {})
    {
        sim = std::make_unique<BackofficeSim>(args);
        ASSERT_TRUE(sim->start()) << sim->errorText().toStdString();
        sim->pointRegisterAtIt();
    }

    // A device activated and synchronised before, with the demo credentials.
    void seedActivated(const QString& lang = QStringLiteral("en"))
    {
        Settings::_writeLocalSettings("device_lang", lang);
        BackofficeSim::storeDemoAccount();
    }

    void startMain(const QString& osClass = OsInfo::Linux, QSize size = QSize(960, 720),
                   bool showWindow = true)
    {
        Main::Options o;
        o.osClass = osClass;
        o.mobile = false;
        o.stageSize = size;
        o.showWindow = showWindow;
        main = std::make_unique<Main>(o);
        driver = std::make_unique<SceneDriver>(*main->stage());
    }

    // An activated device synchronised against the simulator, on its PIN screen.
    void startToPin(const QStringList& simArgs = {})
    {
        startSim(simArgs);
        seedActivated();
        startMain();
        ASSERT_TRUE(pump([&] { return pinShown(); }, 60000));
    }
    void insertRows(const QString& table, const QVariantList& rows)
    {
        auto db = SQLite::create();
        EventRecorder rec(db->dispatcher(), {"sqlComplete", "sqlError"});
        db->_sqlAutoInsert(table, rows);
        const auto e = rec.waitFor({"sqlComplete", "sqlError"});
        ASSERT_TRUE(e && e->type() == "sqlComplete");
    }
    QVariantMap user() const { return GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap(); }

    // Runs the loop and the fake clock until `done` holds (false after `realMs` of real time).
    bool pump(const std::function<bool()>& done, int realMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > realMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            clock.advance(16);
            QThread::msleep(3);
        }
        return true;
    }
    // Lets `ms` of fake time pass.
    void settle(int ms = 1200)
    {
        for (int i = 0; i < ms / 16; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            clock.advance(16);
        }
        QCoreApplication::processEvents();
    }

    ScreenMain* screenMain() const { return qobject_cast<ScreenMain*>(main->currentScreen()); }
    ScreenActivate* screenActivate() const
    {
        return qobject_cast<ScreenActivate*>(main->currentScreen());
    }
    ScreenPIN* pin() const { return screenMain() ? screenMain()->_screenPIN : nullptr; }
    bool pinShown() const
    {
        return screenMain() && screenMain()->_slideCurrent == "pin" && pin()->isVisible() &&
               !main->preload()->isVisible();
    }
    bool overlayHasButtons() const
    {
        Preload* p = main->preload();
        return p->retryButton()->isVisible() || p->cancelButton()->isVisible() ||
               p->updateButton()->isVisible();
    }
    void tap(QGraphicsItem* item)
    {
        ASSERT_TRUE(item);
        driver->click(SceneDriver::centreOf(item));
        QCoreApplication::processEvents();
    }
    void typePin(const QString& digits)
    {
        for (QChar c : digits) {
            tap(pin()->button(QStringLiteral("pin_button_") + c));
        }
    }
    // Rows of the register's own data.db.
    QVariantList dbRows(const QString& sql)
    {
        auto db = SQLite::create();
        EventRecorder rec(db->dispatcher(), {"sqlComplete", "sqlError"});
        db->_sqlQuery(sql);
        const auto e = rec.waitFor({"sqlComplete", "sqlError"});
        return e ? e->params().value("data").toList() : QVariantList();
    }

    FakeClockScope clock;
    std::unique_ptr<TempDataDir> dir;
    std::unique_ptr<BackofficeSim> sim;
    std::unique_ptr<Main> main;
    std::unique_ptr<SceneDriver> driver;
};
