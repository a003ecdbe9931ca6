/*
 * Brings the register up in a chain of steps, several of which wait for an event, and then swaps
 * top-level screens. The constructor fills GlobalStore and builds the overlays, and a frame
 * listener holds back start() until the stage is wide enough. The language then comes from the
 * settings or from the language screen, and afterLanguage() initialises the services and starts
 * the database repair. Only a completed repair loads the first screen. From there each
 * CHANGE_SCREEN event leads back through loadScreen() to switchScreen(), with the request held in
 * m_request between the two.
 */
#include "shell/Main.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Barcode.h"
#include "peripherals/Printing/Printing.h"
#include "platform/AppServices.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNormal.h"
#include "shell/MovieMonitor.h"
#include "shell/Preload.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenActivate.h"
#include "shell/ScreenLangs.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenRequest.h"
#include "shell/ShellScreen.h"
#include "ui/FrameClock.h"
#include "ui/KeyEvents.h"
#include "ui/Stage.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The codes accepted from the settings; a stored code outside this list falls back to "en".
const QStringList kLanguages = {QStringLiteral("si"), QStringLiteral("en"), QStringLiteral("pl")};

} // namespace

Main::Main() : Main(Options{}) {}

Main::Main(const Options& options) : m_options(options)
{
    // The stage comes first because it is published just below and its layers take the overlays
    // and the keyboard.
    m_stage = std::make_unique<Stage>(options.osClass);
    m_stage->resize(options.stageSize);

    // 1. The initial keys.
    GlobalStore::publishStage(m_stage.get());
    GlobalStore::setScale(1, 0, 0);
    GlobalStore::set(GlobalStore::STAGE_WIDTH, 0);
    GlobalStore::set(GlobalStore::STAGE_HEIGHT, 0);
    GlobalStore::set(GlobalStore::RESCALE_STAGE_WIDTH, 0);
    GlobalStore::set(GlobalStore::RESCALE_STAGE_HEIGHT, 0);
    GlobalStore::set(GlobalStore::RESCALE_ORIGINAL_WIDTH, 0);
    GlobalStore::set(GlobalStore::RESCALE_ORIGINAL_HEIGHT, 0);
    GlobalStore::set(GlobalStore::ORIGINAL_WIDTH, 960);
    GlobalStore::set(GlobalStore::ORIGINAL_HEIGHT, 720);
    // There may be no primary screen, hence the 96 dpi fallback here and the second check before
    // the target width is taken from it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    GlobalStore::set(GlobalStore::DPI, screen ? screen->logicalDotsPerInch() : 96.0);
    GlobalStore::set(GlobalStore::STAGEVIDEO_AVAILABLE, false);
    GlobalStore::set(GlobalStore::RESCALE_RATIO, 1);
    for (const QString& key : {GlobalStore::SCREEN_CURRENT, GlobalStore::VKEYBOARD_NORMAL,
                               GlobalStore::VKEYBOARD_NORMAL_HIDDEN, GlobalStore::VKEYBOARD_NUMERIC,
                               GlobalStore::OPTIONS_MENU, GlobalStore::LOCAL_USER_DATA}) {
        GlobalStore::set(key, QVariant());
    }
    GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
    GlobalStore::set(GlobalStore::SLIDER_USE_SMOOTHING, true);
    GlobalStore::set(GlobalStore::LANG, QStringLiteral("en"));

    m_preventTouch = new PreventTouchOverlay();
    m_preload = new Preload(&Sync::dispatcher());
    m_langs = new ScreenLangs();
    m_keyboard = new KeyboardNormal();
    DisplayObject* overlays = m_stage->layer(Stage::Layer::Overlays);
    overlays->addChild(m_langs);
    overlays->addChild(m_preload);
    overlays->addChild(m_preventTouch);
    m_stage->layer(Stage::Layer::Keyboards)->addChild(m_keyboard);
    GlobalStore::setObject(GlobalStore::PRELOAD, m_preload);
    GlobalStore::setObject(GlobalStore::PREVENT_TOUCH, m_preventTouch);

    // 2. to 5.
    AppServices::keepAwake(QStringLiteral("The register is in use"));
    GlobalStore::set(GlobalStore::OS, options.osClass);
    KeyEvents::install();
    if (options.showWindow) {
        m_stage->show(); // maximised on Windows and MacOS
    }
    m_stage->view()->setRenderHint(QPainter::Antialiasing, true);

    // 7. Wait (at most 60 frames) for the stage to reach its full width: the screen's on phones
    // and tablets, the window's own elsewhere.
    m_targetWidth = options.stageSize.width();
    if (options.mobile && screen) {
        m_targetWidth = screen->size().width();
    }
    // The returned id doubles as a flag: non-zero means the listener is still registered, which
    // the destructor relies on.
    m_widthCheck = FrameClock::addFrameListener([this] { checkStageWidth(); }, this);
}

// Runs before the members are destroyed, so the stage still exists while the screen is cleared and
// deleted and the listeners bound to this object are taken off. The store entry is emptied last so
// that it doesn't keep pointing at the deleted screen.
Main::~Main()
{
    if (m_widthCheck) {
        FrameClock::removeFrameListener(m_widthCheck);
    }
    if (m_screen) {
        m_screen->_clearMemory();
        delete m_screen.data();
    }
    if (m_repairDb) {
        m_repairDb->removeAllListeners(this);
    }
    m_preload->removeAllListeners(this);
    if (m_langs) {
        m_langs->removeAllListeners(this);
    }
    GlobalStore::setObject(GlobalStore::SCREEN_CURRENT, nullptr);
}

void Main::checkStageWidth()
{
    ++m_frames;
    // A stage already 960 wide with a target of 960 passes on the first frame. One that stays too
    // narrow passes on frame 60, since 60 < 60 is false, so start-up goes on with whatever width
    // there is.
    if (m_stage->size().width() < m_targetWidth && m_frames < kStageWidthFrames) {
        return;
    }
    FrameClock::removeFrameListener(m_widthCheck);
    // Marks the listener as gone, so the destructor won't remove it a second time.
    m_widthCheck = 0;
    start();
}

void Main::computeScale()
{
    m_stage->updateScale();
}

void Main::start()
{
    // 1. to 3.
    m_stage->startFrameLoop();
    m_state = State::Started;
    // Settings must be ready before the zoom source, the language and the keyboard set-up read
    // from them. The zoom source in turn is installed before the first computeScale().
    Settings::_init();
    m_stage->setZoomSource([] { return Settings::text(SettingsKeys::zoom); });
    computeScale();
    // The life cycle of phones and tablets: frames stop while inactive, exit is refused.
    m_stage->applyLifecyclePolicy(m_options.mobile);

    // 4. The language: the stored one, or the language screen.
    GlobalStore::set(GlobalStore::LANG, QStringLiteral("en"));
    const QString stored = Settings::text(SettingsKeys::device_lang).trimmed();
    if (!stored.isEmpty()) {
        // A code without a language pack would leave every text empty.
        GlobalStore::set(GlobalStore::LANG,
                         kLanguages.contains(stored) ? stored : QStringLiteral("en"));
        afterLanguage();
        setUpKeyboards();
        return;
    }
    m_state = State::Languages;
    // The event's contents are ignored: afterLanguage() reads the language from GlobalStore::LANG,
    // which holds "en" unless it has been changed by then. The listener removes itself so that
    // initialisation runs once.
    m_langs->addEventListener(ScreenLangs::LANGS_CLOSED, this, [this](const CustomEvent&) {
        m_langs->removeEventListener(ScreenLangs::LANGS_CLOSED, this);
        afterLanguage();
    });
    m_langs->_screenShow();
    // The language screen can stay up for any length of time, so resizing is handled meanwhile;
    // afterLanguage() ends that.
    m_stage->startResizeHandling();
    setUpKeyboards();
}

// On Windows the keyboard object is kept even when the setting hides it: VKEYBOARD_NORMAL is then
// null while VKEYBOARD_NORMAL_HIDDEN still leads to it. On other systems the object is deleted and
// both entries are null, so users of either key must expect null.
void Main::setUpKeyboards()
{
    // 5. The text keyboard on Windows only; the pointer as the setting asks.
    if (m_options.osClass == OsInfo::Windows) {
        GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL_HIDDEN, m_keyboard);
        GlobalStore::setObject(
            GlobalStore::VKEYBOARD_NORMAL,
            Settings::isNonZero(SettingsKeys::hide_virtual_keyboard) ? nullptr : m_keyboard);
        AppServices::setPointerHidden(Settings::isNonZero(SettingsKeys::hide_mouse));
        return;
    }
    if (m_keyboard) {
        m_keyboard->removeFromParent();
        delete m_keyboard;
        m_keyboard = nullptr;
    }
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, nullptr);
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL_HIDDEN, nullptr);
}

// Runs once, straight from start() when a language is stored, otherwise from the language screen's
// closing event. The language pack is loaded before the loading overlay is shown and before the
// services start.
void Main::afterLanguage()
{
    // 6. to 12.
    m_state = State::Initialising;
    const QString lang = GlobalStore::text(GlobalStore::LANG);
    LangPack::_loadLangPack(lang);
    m_preload->_screenShow(1);
    m_langs->setVisible(false);
    m_langs->removeFromParent();
    // Deletion is deferred because this may be running inside an event the language screen itself
    // is dispatching.
    m_langs->deleteLater();
    m_langs = nullptr;
    // Also repairs the setting: a stored code that isn't in kLanguages was replaced by "en" in
    // start(), and "en" is what gets written back.
    Settings::_writeLocalSettings(SettingsKeys::device_lang, lang);
    ZelvikAPI::_init(lang);
    Sync::_init();
    Printing::_init(m_stage->root());
    Barcode::_init();
    m_repairDb = SQLite::create();
    // Both listeners are attached before _repairTables() is called, so a result reported during
    // that call isn't missed. Whichever arrives first removes both.
    m_repairDb->addEventListener(QStringLiteral("sqlRepairComplete"), this,
                                 [this](const CustomEvent&) {
                                     m_repairDb->removeAllListeners(this);
                                     m_state = State::Hosting;
                                     loadScreen(ScreenRequest::main());
                                 });
    m_repairDb->addEventListener(QStringLiteral("sqlRepairError"), this,
                                 [this](const CustomEvent&) {
                                     m_repairDb->removeAllListeners(this);
                                     // This branch loads no screen: the loading overlay stays up
                                     // with the error text and its buttons hidden.
                                     m_state = State::Stopped;
                                     m_preload->_changeLoadText(SQL_INITIALIZE_ERROR);
                                     m_preload->_buttonsHide();
                                 });
    m_repairDb->_repairTables();
    m_stage->stopResizeHandling();
}

void Main::loadScreen(const QVariantMap& request)
{
    // The request is stored because the switch may happen later, once the loading overlay has
    // opened.
    m_request = request;
    // A missing or non-numeric type reads as 0, which switches at once without the overlay. An
    // overlay that is already open also leads to an immediate switch.
    const int type = request.value(ScreenRequest::preload_type).toInt();
    if (type != 0 && !m_preload->_screenOpened()) {
        m_preload->addEventListener(Preload::PRELOAD_OPENED, this, [this](const CustomEvent&) {
            m_preload->removeEventListener(Preload::PRELOAD_OPENED, this);
            switchScreen();
        });
        m_preload->_screenShow(type);
        return;
    }
    switchScreen();
}

// Takes the old screen down completely before the next one is built, so two screens are never
// hosted together.
void Main::switchScreen()
{
    if (m_screen) {
        ShellScreen* old = m_screen;
        // The request usually comes from this very screen's CHANGE_SCREEN event. Its listeners go
        // first so that clearing it can't start another switch, and deleteLater() keeps the object
        // alive until its event has returned.
        old->removeAllListeners(this);
        old->_clearMemory();
        old->removeFromParent();
        old->deleteLater();
        m_screen = nullptr;
        m_stage->stopResizeHandling();
    }
    const QString name = m_request.value(ScreenRequest::screen).toString();
    ShellScreen* next = nullptr;
    // Any name other than "activate", an empty one included, leads to the main screen.
    if (name == QLatin1String("activate")) {
        next = new ScreenActivate(m_request);
    } else {
        next = new ScreenMain(m_request);
    }
    DisplayObject* layer = m_stage->layer(Stage::Layer::Screens);
    layer->addChild(next);
    next->setZValue(-1); // beneath everything else the host holds
    m_stage->startResizeHandling();
    m_screen = next;
    GlobalStore::setObject(GlobalStore::SCREEN_CURRENT, next);
    next->addEventListener(ShellScreen::CHANGE_SCREEN, this,
                           [this](const CustomEvent& e) { loadScreen(e.params()); });
    // The monitor is created at the first switch made with the debug flag on, then kept across
    // later switches and only raised again.
    if (_app_debug) {
        if (!m_monitor) {
            m_monitor = new MovieMonitor(m_stage.get());
            m_stage->layer(Stage::Layer::Overlays)->addChild(m_monitor);
        }
        m_monitor->bringToFront();
    }
    // Emitted last, so receivers already find the new screen through currentScreen() and in
    // GlobalStore.
    Q_EMIT screenLoaded(next);
}
