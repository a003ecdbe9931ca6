/*
 * Builds a complete register for each test, in a temporary data directory and against a simulated
 * back office, and gives the tests helpers to operate it like a user. SetUp opens the store first,
 * then starts the simulator and writes the login, and only then starts the parts that run over
 * them. TearDown waits for work in progress and takes things down in an order that leaves no part
 * using one already gone. The database and sync helpers turn calls answered by events into plain
 * calls by running the event loop until the answer comes.
 */
#include "CheckoutFixture.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/SignedInEmployee.h"
#include "peripherals/Printing/Printing.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/Stage.h"

#include "support/SceneRenderer.h"

#include <cmath>

QVariantMap ReceiptStandIn::line(int id, const QString& title, double qty, double gross, double vat)
{
    const double total = std::round(qty * gross * 100) / 100;
    return {{"id", id},
            {"code", QString("A%1").arg(id)},
            {"title", title},
            {"short_desc", ""},
            {"unit_id", 1},
            {"unit_mark", "kos"},
            {"unit_title", "kos"},
            {"quantity", qty},
            {"price", gross},
            {"price_novat", std::round(gross / (1 + vat) * 10000) / 10000},
            {"vat_calc", vat},
            {"vat_nontaxable_id", 0},
            {"discount", 0},
            {"total_price", total},
            {"lot_number", ""}};
}

void CheckoutFixture::SetUp()
{
    // Set before the settings are opened and before the encrypted login is written below.
    qputenv("ZELVIK_SECRET_STORE", "file");
    m_dir = std::make_unique<TempDataDir>();
    openStore();
    // A failed ASSERT leaves only the function it stands in, so SetUp has to ask whether
    // openStore() got through.
    if (HasFatalFailure()) {
        return;
    }
    m_sim = std::make_unique<BackofficeSim>();
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
    m_sim->pointRegisterAtIt();
    Settings::_writeLocalEncryptedSettings("user", BackofficeSim::demoUser());
    Settings::_writeLocalEncryptedSettings("pass", BackofficeSim::demoPassword());
    Settings::_writeLocalSettings("code", BackofficeSim::demoCode());
    openRegister();
}

// Needs the data directory to be chosen already. The repair brings the tables into place, and
// nothing else may use the database before it reports its end.
void CheckoutFixture::openStore()
{
    Settings::_init();
    m_check = SQLite::create();
    // The recorder listens before the repair starts, so an answer that comes quickly is not
    // missed; sql() and syncFirst() keep the same order.
    EventRecorder rec(m_check->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
    m_check->_repairTables();
    const auto done = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
    ASSERT_TRUE(done && done->type() == "sqlRepairComplete");
}

// Needs an opened store. It does not touch the simulator, so it can also start a register over a
// directory prepared elsewhere.
void CheckoutFixture::openRegister()
{
    LangPack::_loadLangPack("en");
    GlobalStore::set(GlobalStore::LANG, "en");
    ZelvikAPI::_init("en");
    Sync::_init();
    // Stands in for a signed-in employee; the name and surname given here make up the
    // employee_title on the invoice.
    SignedInEmployee::setSource([] {
        return QVariantMap{
            {"id", 2},         {"code", "E002"},        {"name", "Ana"},  {"surname", "Novak"},
            {"pos_code", "1"}, {"vat_num", "12345678"}, {"em_foreign", 0}};
    });

    m_stage = std::make_unique<Stage>(OsInfo::Linux);
    m_stage->resize(QSize(960, 720));
    // The global store gets a bare pointer while m_stage stays the owner, so TearDown has to clear
    // the entry.
    GlobalStore::setObject(GlobalStore::STAGE, m_stage.get());
    GlobalStore::setScale(1, 960, 720);
    GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
    m_stage->startFrameLoop();
    m_driver = std::make_unique<SceneDriver>(*m_stage);
    m_blocker = new PreventTouchOverlay(m_stage->layer(Stage::Layer::Overlays));
    GlobalStore::setObject(GlobalStore::PREVENT_TOUCH, m_blocker);
    m_keypad = new KeyboardNumeric(m_stage->layer(Stage::Layer::Keyboards));
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NUMERIC, m_keypad);
    Printing::_init(m_stage->layer(Stage::Layer::Screens));
    // The dialog keeps the address of m_receipt, so a test can fill the receipt after SetUp, as
    // long as it does so before _show().
    m_dialog = new PrintDialog(&m_receipt, m_stage->layer(Stage::Layer::Screens));
    // Lets a test tell a finished sale, which resets the receipt once, from one that was given up.
    m_dialog->addEventListener("invoiceReset", this, [this](const CustomEvent&) { ++m_resets; });
}

void CheckoutFixture::TearDown()
{
    // Synchronisation, back-office calls and printing may still run after the dialog has closed;
    // they get up to 20 seconds to end before their peers are taken away.
    testloop::runUntil(
        [] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress() && !Printing::busy(); },
        20000);
    testloop::runUntilIdle();
    // The dialog sits in a layer of the stage and the driver works on the stage, so both go before
    // it.
    delete m_dialog;
    m_driver.reset();
    m_stage.reset();
    GlobalStore::set(GlobalStore::STAGE, QVariant());
    // The source is static and would otherwise carry over into the next test.
    SignedInEmployee::setSource({});
    m_sink.reset();
    m_sim.reset();
    m_check.reset();
    testloop::runUntilIdle();
    // The directory goes last, once the database handle is released and the loop has handled what
    // was left.
    m_dir.reset();
}

void CheckoutFixture::syncFirst()
{
    // Two rounds, one after the other: the settings are in place before the print templates are
    // asked for.
    for (const QStringList& types : {QStringList{"settings"}, QStringList{"print_templates"}}) {
        EventRecorder rec(Sync::dispatcher(), {"syncComplete", "syncError", "syncAuthError"});
        Sync::_exec(types);
        const auto e = rec.waitFor({"syncComplete", "syncError", "syncAuthError"}, 60000);
        ASSERT_TRUE(e && e->type() == "syncComplete") << types.join(",").toStdString();
        // The end event may arrive while the progress flag is still up; the next round should
        // start from rest.
        testloop::runUntil([] { return !Sync::_syncInProgress(); }, 5000);
    }
}

void CheckoutFixture::useSink()
{
    // Started before the settings are written, because its port is known only then.
    m_sink = std::make_unique<PrintingSink>();
    ASSERT_TRUE(m_sink->start()) << m_sink->errorText().toStdString();
    Settings::_writeLocalSettings(SettingsKeys::printing_type, "LAN");
    Settings::_writeLocalSettings(SettingsKeys::printing_LAN_address, "127.0.0.1");
    Settings::_writeLocalSettings(SettingsKeys::printing_LAN_port, QString::number(m_sink->port()));
    Settings::_writeLocalSettings(SettingsKeys::printing_encoding, "utf-8");
}

// Gives nullopt on an SQL error or after 10 seconds without an answer, and an empty list for a
// statement that worked but found no rows.
std::optional<QVariantList> CheckoutFixture::sql(const QString& statement,
                                                 const QVariantMap& values)
{
    EventRecorder rec(m_check->dispatcher(), {"sqlComplete", "sqlError"});
    m_check->_sqlQuery(statement, values);
    const auto done = rec.waitFor({"sqlComplete", "sqlError"}, 10000);
    if (!done || done->type() != "sqlComplete") {
        return std::nullopt;
    }
    return done->params().value("data").toList();
}

// A failed statement marks the test as failed but lets it go on, with an empty list.
QVariantList CheckoutFixture::rows(const QString& statement, const QVariantMap& values)
{
    const auto out = sql(statement, values);
    EXPECT_TRUE(out.has_value()) << statement.toStdString();
    return out.value_or(QVariantList());
}

// Meant for queries of one column: a QVariantMap is sorted by key, so with several columns first()
// is the first by name, not by position. Without a row the result is an invalid QVariant, which
// reads as 0, so a poll may start before the row exists.
QVariant CheckoutFixture::value(const QString& statement, const QVariantMap& values)
{
    const QVariantList r = rows(statement, values);
    return r.isEmpty() ? QVariant() : r.first().toMap().first();
}

void CheckoutFixture::tap(const QString& slide, const QString& role)
{
    CheckoutSlide* s = m_dialog->slide(slide);
    ASSERT_TRUE(s && s->isVisible()) << slide.toStdString();
    CustomButton* b = s->button(role);
    ASSERT_TRUE(b && b->isVisible()) << role.toStdString();
    // The click waits for the fade-in, so that it meets a dialog fully in view.
    testloop::runUntil([this] { return m_dialog->opacity() >= 1; }, 3000);
    m_driver->click(b);
}

bool CheckoutFixture::waitSlide(const QString& slide, int timeoutMs)
{
    // "closed" is no slide of the dialog but stands for the dialog being hidden.
    if (slide == "closed") {
        return testloop::runUntil([this] { return !m_dialog->isVisible(); }, timeoutMs);
    }
    // The name alone is not enough: the touch blocker must be off too, so that the slide can take
    // a tap as soon as this returns true.
    return testloop::runUntil(
        [&] { return m_dialog->isVisible() && m_dialog->_screenCurr == slide && !touchBlocked(); },
        timeoutMs);
}

bool CheckoutFixture::touchBlocked() const
{
    return m_blocker->isActive();
}

QString CheckoutFixture::png(const QString& name)
{
    testloop::runUntil([this] { return m_dialog->opacity() >= 1; }, 3000);
    return SceneRenderer::saveStage(*m_stage, "checkout_" + name);
}

void CheckoutFixture::typeAmount(const QStringList& keys)
{
    for (const QString& k : keys) {
        // Keys are looked up by name: "0" becomes key_button_0.
        CustomButton* b = m_keypad->key("key_button_" + k);
        ASSERT_TRUE(b) << k.toStdString();
        m_driver->click(b);
    }
}

// For statements run for their effect, such as creating or dropping a trigger; a failure is fatal
// here, unlike in rows().
void CheckoutFixture::exec(const QString& statement, const QVariantMap& values)
{
    ASSERT_TRUE(sql(statement, values).has_value()) << statement.toStdString();
}
