#include "SalesScene.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "documents/OrderHandler.h"
#include "peripherals/Barcode.h"
#include "sales/screenMainInvoice/CatsList.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/PreventTouchOverlay.h"
#include "support/EventLoop.h"
#include "support/PublishedStage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// The order carries the set-up: the data directory before the settings, the tables before the
// pull, the credentials before the interface is started, and the objects in GlobalStore before the
// screen that is built last. A failed ASSERT leaves the scene half built, which TearDown() allows
// for by testing the screen.
void SalesScene::setUpWith(const QStringList& simArgs, QSize pixels, double r)
{
    qputenv("ZELVIK_SECRET_STORE", "file");
    ratio = r;
    dir = std::make_unique<TempDataDir>();
    Settings::_init();
    check = SQLite::create();
    // The recorder is attached before the repair starts, so its closing event cannot be missed.
    EventRecorder rec(check->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
    check->_repairTables();
    const auto done = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
    ASSERT_TRUE(done && done->type() == "sqlRepairComplete");
    sim = std::make_unique<BackofficeSim>(simArgs);
    ASSERT_TRUE(sim->start()) << sim->errorText().toStdString();
    sim->pointRegisterAtIt();
    Settings::_writeLocalEncryptedSettings("user", BackofficeSim::demoUser());
    Settings::_writeLocalEncryptedSettings("pass", BackofficeSim::demoPassword());
    Settings::_writeLocalSettings("code", BackofficeSim::demoCode());
    LangPack::_loadLangPack("en");
    ZelvikAPI::_init("en");
    Sync::_init();
    pull({"settings", "articles"});

    // Set after the pull, which waits on the real event loop and would not be moved on by a
    // simulated clock.
    clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    stage = publishedStage(pixels, ratio);
    for (Stage::Layer l : {Stage::Layer::Screens, Stage::Layer::Dialogs, Stage::Layer::Keyboards,
                           Stage::Layer::Overlays}) {
        stage->layer(l)->setScale(ratio);
    }
    stage->startFrameLoop();
    driver = std::make_unique<SceneDriver>(*stage);

    Barcode::_init();
    menu = new OptionsMenuStandIn(stage->layer(Stage::Layer::Dialogs));
    GlobalStore::setObject(GlobalStore::OPTIONS_MENU, menu);
    keypad = new KeyboardNumeric(stage->layer(Stage::Layer::Keyboards));
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NUMERIC, keypad);
    blocker = new PreventTouchOverlay(stage->layer(Stage::Layer::Overlays));
    GlobalStore::setObject(GlobalStore::PREVENT_TOUCH, blocker);
    GlobalStore::set(
        GlobalStore::LOCAL_USER_DATA,
        QVariantMap{{"id", 2}, {"code", "E2"}, {"name", "Marko"}, {"surname", "Kovač"}});
    GlobalStore::set(GlobalStore::LANG, "en");
    screen = new ScreenInvoice(stage->layer(Stage::Layer::Screens));
    printDialog = new PrintDialogStandIn(screen);
    screen->setPrintDialog(printDialog);
}

// Takes the screen down while the stage still exists, then returns to the real clock, so that
// network requests still running can finish while the simulator is there to answer. The
// connections are closed before the directory that holds their files.
void SalesScene::TearDown()
{
    if (screen) {
        screen->_clearMemory();
    }
    delete screen;
    screen = nullptr;
    GlobalStore::set(GlobalStore::STAGE, QVariant());
    GlobalStore::setScale(1, 960, 720);
    driver.reset();
    stage.reset();
    clock.reset();
    testloop::runUntil([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); },
                       20000);
    testloop::runUntilIdle();
    sim.reset();
    check.reset();
    testloop::runUntilIdle();
    OrderHandler::closeConnection();
    dir.reset();
}

// Must be called without the simulated clock; tests reset it before and set it again afterwards. A
// failure or a time-out ends this helper with a failed check, but the calling test goes on.
void SalesScene::pull(const QStringList& types)
{
    EventRecorder rec(Sync::dispatcher(), {"syncComplete", "syncError", "syncAuthError"});
    Sync::_exec(types);
    const auto done = rec.waitFor({"syncComplete", "syncError", "syncAuthError"}, 60000);
    ASSERT_TRUE(done && done->type() == "syncComplete") << (done ? done->type().toStdString() : "");
    testloop::runUntilIdle();
}

// Moves the simulated clock by 17 ms per round, while the time-out is measured in real time.
// Returns false when it runs out. A condition that already holds returns at once, without a step
// of the clock.
bool SalesScene::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock->advance(17);
    }
    return true;
}

void SalesScene::settle(qint64 ms)
{
    // Goes in whole steps of 17 ms and so rounds up: settle(100) takes 6 steps, 102 ms. Small
    // steps let timers and animations fire in between as they would in frames.
    for (qint64 s = 0; s < ms; s += 17) {
        clock->advance(17);
        QCoreApplication::processEvents();
    }
    testloop::runUntilIdle();
}

void SalesScene::showSales(const QVariantMap& params)
{
    screen->_show(params);
    // Ready means that articles are on show and loaded, or that there are no categories to show. A
    // time-out is not reported here; it shows in what the test checks next.
    waitFor([this] {
        return (screen->artList() != nullptr && !screen->articlesLoading()) ||
               (screen->catsList() && screen->catsList()->_items().isEmpty());
    });
    settle(100);
}

// Gives nothing on an error or after 10 seconds, and an empty list for a statement without rows.
// It takes the next closing event of the connection as its own, so no other statement may be
// running on it.
std::optional<QVariantList> SalesScene::sql(const QString& statement, const QVariantMap& values)
{
    EventRecorder rec(check->dispatcher(), {"sqlComplete", "sqlError"});
    check->_sqlQuery(statement, values);
    const auto done = rec.waitFor({"sqlComplete", "sqlError"}, 10000);
    if (!done || done->type() != "sqlComplete") {
        return std::nullopt;
    }
    return done->params().value("data").toList();
}

// For statements that must succeed: an error fails the test but still returns an empty list, so
// the caller can go on.
QVariantList SalesScene::rows(const QString& statement, const QVariantMap& values)
{
    const auto out = sql(statement, values);
    EXPECT_TRUE(out.has_value()) << statement.toStdString();
    return out.value_or(QVariantList());
}

// Meant for statements with one column. The map is sorted by column name, so of "id" and "code" it
// would return "code", whatever their order in the SELECT.
QVariant SalesScene::value(const QString& statement, const QVariantMap& values)
{
    const QVariantList r = rows(statement, values);
    return r.isEmpty() ? QVariant() : r.first().toMap().first();
}

// Types as a bar code scanner does, with 20 ms between the characters and Return at the end. Qt's
// key codes for letters are those of the capitals, while the text keeps the case of the code.
void SalesScene::typeScan(const QString& code)
{
    for (const QChar ch : code) {
        driver->keyDown(Qt::Key(ch.toUpper().unicode()), Qt::NoModifier, ch);
        clock->advance(20);
    }
    driver->keyDown(Qt::Key_Return, Qt::NoModifier, "\r");
}

// Copies the rows, so a test can keep them and compare after the receipt has changed.
QList<QVariantMap> SalesScene::receipt() const
{
    QList<QVariantMap> out;
    for (const QVariantMap* r : screen->_invoiceList->_getList()) {
        out << *r;
    }
    return out;
}

QStringList SalesScene::receiptTitles() const
{
    QStringList out;
    for (const QVariantMap& r : receipt()) {
        // Gives for example "Kava x2", which lets a test compare titles, quantities and order in
        // one list.
        out << r.value("title").toString() + " x" + r.value("quantity").toString();
    }
    return out;
}
