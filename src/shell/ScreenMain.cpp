/*
 * Starts the register's working screen and then switches between its slides. The first frame after
 * construction leads to activation when credentials are missing, otherwise through a settings pass
 * and a type pass of the synchroniser; launch then opens the transfer server where it applies and
 * shows the PIN slide. An incoming transfer is checked, its employee looked up asynchronously, and
 * the state checked once more before the invoice slide opens. m_pass and m_run tie sync events to
 * the pass in progress, m_transferBusy admits one transfer at a time, and m_released makes the
 * clean-up run once.
 */
#include "shell/ScreenMain.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/SyncSocket/SyncSocketServer.h"
#include "core/FormatHelper.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"
#include "shell/CashDepositDialog.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/MsgDialog.h"
#include "shell/OptionsMenuLayer.h"
#include "shell/Preload.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenRequest.h"
#include "shell/ShiftDialog.h"
#include "shell/ShiftLookup.h"
#include "shell/screenMainPIN/ScreenPIN.h"
#include "ui/FrameClock.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/Theme.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QHostAddress>
#include <QRegularExpression>

#include <cmath>

namespace {

struct Factories
{
    QHash<QString, ScreenMain::SlideFactory> slides;
    ScreenMain::MenuFactory menu;
    quint16 transferPort = SyncSocketServer::kDefaultPort;
};

// A function-local static is built on first use, so a factory can be registered even during static
// initialisation. The ScreenMain constructor reads the factories and launch reads the port, so a
// later registration misses a screen already built.
Factories& factories()
{
    static Factories f;
    return f;
}

// A missing factory, or one that returns null, gives a plain ShellSlide, so the constructor leaves
// no slide pointer null and the methods use them unchecked.
ShellSlide* makeSlide(const QString& name, ScreenMain* screen)
{
    const auto factory = factories().slides.value(name);
    ShellSlide* slide = factory ? factory(screen) : nullptr;
    if (!slide) {
        slide = new ShellSlide();
    }
    slide->setName(name == QLatin1String("invoice") ? QStringLiteral("screen_invoice_mc")
                                                    : QStringLiteral("screen_orders_list_mc"));
    return slide;
}

Preload* overlay()
{
    return GlobalStore::objectAs<Preload>(GlobalStore::PRELOAD);
}

const QString kGeneralError = QStringLiteral("General error");
const QString kUnknownEmployee = QStringLiteral("Unknown employee");

} // namespace

const QStringList ScreenMain::kFullTypes = {
    QStringLiteral("employees"),       QStringLiteral("articles"),
    QStringLiteral("partners"),        QStringLiteral("positions"),
    QStringLiteral("print_templates"), QStringLiteral("shifts"),
    QStringLiteral("deposits"),        QStringLiteral("invoices"),
    QStringLiteral("transactions"),    QStringLiteral("delivery_orders")};

void ScreenMain::setSlideFactory(const QString& name, SlideFactory factory)
{
    factories().slides.insert(name, std::move(factory));
}

void ScreenMain::setOptionsMenuFactory(MenuFactory factory)
{
    factories().menu = std::move(factory);
}

void ScreenMain::setTransferPort(quint16 port)
{
    factories().transferPort = port;
}

ScreenMain::ScreenMain(const QVariantMap& request, QGraphicsItem* parent)
    : ShellScreen(request, parent), m_db(SQLite::create())
{
    setName(QStringLiteral("screen_main_mc"));
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    m_bg->setMouseEnabled(false);

    _screenPIN = new ScreenPIN(this);
    _screenInvoice = makeSlide(QStringLiteral("invoice"), this);
    _screenOrdersList = makeSlide(QStringLiteral("orders"), this);
    addChild(_screenInvoice);
    addChild(_screenOrdersList);
    // The menu may be absent or null; _switchSlide, transferBlocked and _clearMemory test for
    // that.
    if (factories().menu) {
        _optionsMenu = factories().menu(this);
        if (_optionsMenu) {
            addChild(_optionsMenu);
            _optionsMenu->setVisible(false);
        }
    }
    _shiftDialog = new ShiftDialog(this);
    _cashDepositDialog = new CashDepositDialog(this);
    _msgDialog = new MsgDialog(this);
    m_keypad = new KeyboardNumeric(this);

    layOut();
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                  [this](const CustomEvent&) { layOut(); });
    }
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NUMERIC, m_keypad);
    GlobalStore::setObject(GlobalStore::OPTIONS_MENU, _optionsMenu);

    // The work begins on the next frame, once the host has made this screen current.
    m_firstFrame = FrameClock::addFrameListener(
        [this] {
            // Makes the listener fire once; the zeroed id tells the destructor that nothing is
            // left to remove.
            FrameClock::removeFrameListener(m_firstFrame);
            m_firstFrame = 0;
            begin();
        },
        this);
}

ScreenMain::~ScreenMain()
{
    // Covers a screen deleted without a prior _clearMemory. It has to come before the deletes
    // below, because it calls into the slides.
    if (!m_released) {
        _clearMemory();
    }
    if (m_firstFrame) {
        FrameClock::removeFrameListener(m_firstFrame);
    }
    // The slides reach back into this screen and its dialogs while they go, so they go first,
    // while this is still a whole ScreenMain; the base class would only reach them after.
    delete _optionsMenu;
    delete _screenOrdersList;
    delete _screenInvoice;
    delete _screenPIN;
    _optionsMenu = nullptr;
    _screenOrdersList = nullptr;
    _screenInvoice = nullptr;
    _screenPIN = nullptr;
}

void ScreenMain::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(0, 0);
    setScale(GlobalStore::rescaleRatio());
    // Keeps the background at least as tall as the design's proportions ask: with w at 1.5 times
    // the design width, it gets 1.5 times the design height or more, even on a flatter stage.
    m_bg->setSize(w, std::max(h, std::round(Theme::designHeight * w / Theme::designWidth)));
}

// One missing secret is enough to send the device to activation. The settings get a pass of their
// own because typeList, read when that pass completes, picks the record types from them.
void ScreenMain::begin()
{
    if (Settings::secret(SettingsKeys::user).isEmpty() ||
        Settings::secret(SettingsKeys::pass).isEmpty()) {
        changeScreen(ScreenRequest::activate(QStringLiteral("welcome"), false));
        return;
    }
    runPass(1, {QStringLiteral("settings")});
}

// A forced list wins over autosync: "all" gives the full list, "articles|partners" gives those
// two. A force without types falls through to boot_autosync. With neither, the list is empty, and
// pass 2 still runs with it.
QStringList ScreenMain::typeList()
{
    const QString forced = Settings::text(SettingsKeys::sync_force_types);
    if (Settings::text(SettingsKeys::sync_force) == QLatin1String("1") && !forced.isEmpty()) {
        if (forced == QLatin1String("all")) {
            return kFullTypes;
        }
        return forced.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
    if (Settings::isNonZero(SettingsKeys::boot_autosync)) {
        return kFullTypes;
    }
    return {};
}

void ScreenMain::runPass(int pass, const QStringList& types)
{
    m_pass = pass;
    // -1 marks a run whose number is not known yet, since events may come before _exec returns.
    // The listeners are therefore added before the call, and m_syncing keeps pass 2 from adding
    // them again.
    m_run = -1;
    if (!m_syncing) {
        m_syncing = true;
        for (const QString& type : {QStringLiteral("syncComplete"), QStringLiteral("syncError"),
                                    QStringLiteral("syncAuthError")}) {
            Sync::addEventListener(type, this, [this](const CustomEvent& e) { onSync(e); });
        }
    }
    const int run = Sync::_exec(types);
    // An event inside _exec may already have moved things on: if pass 1 completed there, onSync
    // has started pass 2 and m_pass is 2, so the older run's number must not overwrite m_run.
    if (m_pass == pass && m_run == -1) {
        m_run = run;
    }
    if (run == 0) {
        // Another run holds the synchroniser: the start-up cannot go on with it.
        stopSync();
        syncFailed(2);
    }
}

// Zeroing m_pass makes onSync ignore an event that still arrives. Its callers stop before they
// launch, change screen or report a failure, so a retry begins with fresh listeners.
void ScreenMain::stopSync()
{
    if (m_syncing) {
        Sync::removeAllListeners(this);
        m_syncing = false;
    }
    m_pass = 0;
}

void ScreenMain::onSync(const CustomEvent& e)
{
    // Only this screen's own runs: the events of a run that began while _exec was being called
    // are its own, any other number belongs to someone else.
    const int run = e.params().value(QStringLiteral("run")).toInt();
    if (m_pass == 0 || (m_run != -1 && run != m_run)) {
        return;
    }
    m_run = run;
    const QString type = e.type();
    if (type == QLatin1String("syncComplete")) {
        if (m_pass == 1) {
            runPass(2, typeList());
            return;
        }
        stopSync();
        // Reached only when pass 2 has completed. After a failure the force settings are not reset
        // here, so a retry can still force the same types. The date written below is what
        // syncFailed checks to tell whether a synchronisation ever finished.
        Settings::_writeLocalSettings(SettingsKeys::sync_force, QStringLiteral("0"));
        Settings::_writeLocalSettings(SettingsKeys::sync_force_types, QString());
        Settings::_writeLocalSettings(SettingsKeys::sync_last_date,
                                      FormatHelper::_getNow(false).left(10));
        launch();
        return;
    }
    stopSync();
    if (type == QLatin1String("syncAuthError")) {
        QVariantMap request = ScreenRequest::activate(QStringLiteral("activate"), true);
        request.insert(ScreenRequest::msg, 1);
        changeScreen(request);
        return;
    }
    syncFailed(e.params().value(QStringLiteral("error")).toInt());
}

// Error 1 depends on history: with no date of a finished synchronisation the user can only retry,
// a forced one can also be cancelled, and otherwise the register opens with the data it has. Error
// 3 does not launch by itself and offers cancel only when forced.
void ScreenMain::syncFailed(int error)
{
    const bool forced = Settings::text(SettingsKeys::sync_force) == QLatin1String("1");
    switch (error) {
    case 1:
        if (Settings::text(SettingsKeys::sync_last_date).isEmpty()) {
            waitForButtons(true, false);
        } else if (forced) {
            waitForButtons(true, true);
        } else {
            launch();
        }
        return;
    case 3:
        waitForButtons(true, forced);
        return;
    case 4:
        if (Preload* p = overlay()) {
            p->_buttonUpdateShow();
        }
        return;
    default:
        // A failed request or write: the start-up ends on the overlay with the step's text.
        return;
    }
}

// The listener goes at the first press, so retries do not pile up listeners and one press cannot
// start two runs. Any type other than "ok" counts as cancel and launches.
void ScreenMain::waitForButtons(bool retry, bool cancel)
{
    Preload* p = overlay();
    if (!p) {
        return;
    }
    p->addEventListener(Preload::BUTTON_PRESS, this, [this, p](const CustomEvent& e) {
        p->removeEventListener(Preload::BUTTON_PRESS, this);
        p->_buttonsShow(false, false);
        if (e.params().value(QStringLiteral("type")) == QLatin1String("ok")) {
            runPass(1, {QStringLiteral("settings")});
        } else {
            launch();
        }
    });
    p->_buttonsShow(retry, cancel);
}

// Transfers are taken only with open orders off. m_serverListening records that the server started
// here, so that _clearMemory knows to stop it. The overlay is hidden last, when the PIN slide is
// already in place.
void ScreenMain::launch()
{
    if (!Settings::isNonZero(SettingsKeys::orders)) {
        m_serverListening = SyncSocketServer::_startServer(factories().transferPort);
        if (m_serverListening) {
            SyncSocketServer::addEventListener(QStringLiteral("socketDataReceived"), this,
                                               [this](const CustomEvent& e) { onTransfer(e); });
            SyncSocketServer::addEventListener(
                QStringLiteral("socketDataError"), this, [this](const CustomEvent& e) {
                    replyTransfer(e.params().value("connection").toInt(), 1);
                });
        }
    }
    _switchSlide(QStringLiteral("pin"));
    if (Preload* p = overlay()) {
        p->_screenHide();
    }
}

// The other slides are hidden before the new one shows, and params reach the invoice slide alone.
// A name that is none of the three is still recorded, but no slide changes.
void ScreenMain::_switchSlide(const QString& name, const QVariantMap& params)
{
    _slideCurrent = name;
    GlobalStore::set(GlobalStore::SCREEN_SLIDE_CURRENT, name);
    if (name == QLatin1String("pin")) {
        if (_optionsMenu) {
            _optionsMenu->_hide();
        }
        _screenInvoice->_hide();
        _screenOrdersList->_hide();
        _screenPIN->_show();
    } else if (name == QLatin1String("invoice")) {
        _screenOrdersList->_hide();
        _screenPIN->_hide();
        if (_optionsMenu) {
            _optionsMenu->_show();
        }
        _screenInvoice->_show(params);
    } else if (name == QLatin1String("orders")) {
        _screenInvoice->_hide();
        _screenPIN->_hide();
        if (_optionsMenu) {
            _optionsMenu->_show();
        }
        _screenOrdersList->_show();
    }
}

bool ScreenMain::senderAllowed(const QString& address)
{
    QHostAddress sender(address.trimmed());
    if (sender.isNull()) {
        return false;
    }
    // An IPv4 sender can arrive wrapped in an IPv6 address; unwrapping it first lets the loopback
    // test and the list see the plain form. With an empty list only loopback passes.
    bool mapped = false;
    const quint32 v4 = sender.toIPv4Address(&mapped);
    if (mapped) {
        sender = QHostAddress(v4);
    }
    if (sender.isLoopback()) {
        return true;
    }
    // Joined by the vertical bar; commas, semicolons and blanks part them too, as the server
    // reads the setting when it chooses the interfaces it listens on.
    static const QRegularExpression separators(QStringLiteral("[|,;\\s]+"));
    const QStringList listed = Settings::text(SettingsKeys::transfer_allowed_senders)
                                   .split(separators, Qt::SkipEmptyParts);
    for (const QString& entry : listed) {
        QHostAddress allowed(entry.trimmed());
        if (!allowed.isNull() &&
            allowed.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4 |
                                        QHostAddress::ConvertUnspecifiedAddress)) {
            return true;
        }
    }
    return false;
}

// The invoice and orders slides are asked about dialogs only while current; on the PIN slide shown
// is null.
bool ScreenMain::transferBlocked() const
{
    const PreventTouchOverlay* b = PreventTouchOverlay::global();
    if ((b && b->isActive()) || _shiftDialog->_dialogOpened() ||
        _cashDepositDialog->_dialogOpened() || _msgDialog->_dialogOpened() || m_keypad->isOpen()) {
        return true;
    }
    const ShellSlide* shown = _slideCurrent == QLatin1String("invoice")  ? _screenInvoice
                              : _slideCurrent == QLatin1String("orders") ? _screenOrdersList
                                                                         : nullptr;
    return (shown && shown->hasOpenDialog()) || (_optionsMenu && _optionsMenu->hasOpenDialog());
}

// Code 0 becomes status 1. Any other code gives status 0 and is passed on; only 2 has a text of
// its own.
void ScreenMain::replyTransfer(int connection, int code)
{
    QVariantMap reply;
    if (code == 0) {
        reply = {{QStringLiteral("status"), 1}};
    } else {
        reply = {{QStringLiteral("status"), 0},
                 {QStringLiteral("error_code"), code},
                 {QStringLiteral("error_msg"), code == 2 ? kUnknownEmployee : kGeneralError}};
    }
    SyncSocketServer::_sendData(reply, connection);
}

// The sender, state, employee id and document form are checked before m_transferBusy is set, so
// those early returns have nothing to undo. After that each way out must clear the flag, or later
// transfers would be refused as busy.
void ScreenMain::onTransfer(const CustomEvent& e)
{
    const int connection = e.params().value(QStringLiteral("connection")).toInt();
    const QVariantMap data = e.params().value(QStringLiteral("data")).toMap();
    // The device itself or a listed sender only: a transfer signs an employee in without a PIN.
    if (!senderAllowed(e.params().value(QStringLiteral("remote_address")).toString())) {
        replyTransfer(connection, 1);
        return;
    }
    if (m_transferBusy || transferBlocked()) {
        replyTransfer(connection, 1);
        return;
    }
    // Without a head record (or with another value in its place) there is no employee.
    const QVariant head = data.value(QStringLiteral("head"));
    const QVariant rawId = head.typeId() == QMetaType::QVariantMap
                               ? head.toMap().value(QStringLiteral("employee_id"))
                               : QVariant();
    bool isNumber = false;
    const double number = rawId.toString().trimmed().toDouble(&isNumber);
    // Takes whole positive numbers: "12" passes, while "12.5", "0" and "abc" end with code 2. The
    // limit of 9e15 lies below 2^53, up to which a double holds each integer exactly, so the cast
    // to qint64 keeps the id.
    if (!isNumber || number <= 0 || number != std::floor(number) || number > 9e15) {
        replyTransfer(connection, 2);
        return;
    }
    // A document of the wrong form changes nothing.
    if (!_screenInvoice->acceptsTransfer(data)) {
        replyTransfer(connection, 1);
        return;
    }
    m_transferBusy = true;
    DbQuery::query(
        m_db, this, QStringLiteral("SELECT * FROM employees WHERE id = :id"),
        {{QStringLiteral("id"), qint64(number)}},
        [this, connection, data](bool ok, const QVariantList& rows) {
            if (!ok) {
                m_transferBusy = false;
                replyTransfer(connection, 1);
                return;
            }
            const QVariantMap row = rows.value(0).toMap();
            if (row.value(QStringLiteral("id")).isNull() || !row.contains(QStringLiteral("id"))) {
                m_transferBusy = false;
                replyTransfer(connection, 2);
                return;
            }
            if (!Settings::isOn(SettingsKeys::shifts)) {
                signInTransferred(connection, row, data);
                return;
            }
            // The shift dialog must know this employee's shift, so that a later
            // close never writes someone else's.
            ShiftLookup::openShift(m_db, this, row.value(QStringLiteral("id")).toLongLong(),
                                   [this, connection, row, data](bool found, qint64 shiftId) {
                                       if (!found) {
                                           m_transferBusy = false;
                                           replyTransfer(connection, 1);
                                           return;
                                       }
                                       _shiftDialog->_setShiftId(shiftId);
                                       signInTransferred(connection, row, data);
                                   });
        });
}

// Frees the busy flag first, since the look-up is over however this ends. A dialog opened in the
// meantime refuses the transfer with code 1.
void ScreenMain::signInTransferred(int connection, const QVariantMap& employee,
                                   const QVariantMap& data)
{
    m_transferBusy = false;
    // The state may have changed while the look-up ran.
    if (m_released || transferBlocked() || !_screenInvoice->acceptsTransfer(data)) {
        replyTransfer(connection, 1);
        return;
    }
    // pin_num is taken out of a copy before the row goes to the shared store, and the row is
    // stored before the invoice slide opens, so the slide shows with the new employee in place.
    QVariantMap row = employee;
    row.remove(QStringLiteral("pin_num"));
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, row);
    bringWindowToFront();
    _switchSlide(QStringLiteral("invoice"),
                 {{QStringLiteral("restart"), true}, {QStringLiteral("data"), data}});
    replyTransfer(connection, 0);
}

void ScreenMain::bringWindowToFront()
{
    if (!m_stage || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;
    }
    QWidget* window = m_stage->view()->window();
    if (!window->isVisible()) {
        return;
    }
    window->raise();
    window->activateWindow();
    // Qt hides a window when its flags change, hence a show() after each call. Setting the hint
    // and clearing it again brings the window up without keeping it above others.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window->show();
}

// Both the host and the destructor may call this; m_released lets only the first call work, and
// signInTransferred reads it when a look-up finishes late.
void ScreenMain::_clearMemory()
{
    if (m_released) {
        return;
    }
    m_released = true;
    stopSync();
    if (Preload* p = overlay()) {
        p->removeAllListeners(this);
    }
    if (m_serverListening) {
        SyncSocketServer::_stopServer();
        m_serverListening = false;
    }
    SyncSocketServer::removeAllListeners(this);
    _screenPIN->_clearMemory();
    _screenInvoice->_clearMemory();
    _screenOrdersList->_clearMemory();
    if (_optionsMenu) {
        _optionsMenu->_clearMemory();
    }
    GlobalStore::setObject(GlobalStore::OPTIONS_MENU, nullptr);
    GlobalStore::set(GlobalStore::SCREEN_SLIDE_CURRENT, QVariant());
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
}
