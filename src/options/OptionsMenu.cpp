/*
 * Runs the options layer: a top bar with clock, logout, open orders and article search, and a side
 * menu whose entries open screens or start actions. build() creates everything once and hidden,
 * after which _show(), layOut() and the menu methods place and reveal it. Two values steer the
 * taps: whether the menu is out, and the name of the open screen, empty when there is none. The
 * clock runs while the top bar shows it and stops while the menu covers it. Searches leave as
 * events, and the order count comes back from a database query.
 */
#include "options/OptionsMenu.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/AboutOptions.h"
#include "options/DocumentsOptions.h"
#include "options/OptionSubScreen.h"
#include "options/ReportOptions.h"
#include "options/SetupOptions.h"
#include "options/TopBarIcon.h"
#include "options/TransactionsOptions.h"
#include "options/UpdateOptions.h"
#include "platform/AppServices.h"
#include "shell/CashDepositDialog.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/ModalDialog.h"
#include "shell/MsgDialog.h"
#include "shell/ScreenMain.h"
#include "shell/ShiftDialog.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

// Holds one opener for the whole program, made at the first call. It is returned by reference so
// that setUrlOpener() can replace it.
OptionsMenu::UrlOpener& urlOpener()
{
    static OptionsMenu::UrlOpener opener = [](const QUrl& url) {
        return AppServices::openUrl(url);
    };
    return opener;
}

constexpr qreal kEntryWidth = 300;
constexpr qreal kEntryHeight = 46;
constexpr qreal kEntryX = 20;
constexpr qreal kMenuButtonWidth = 64;
constexpr qreal kIconSize = 28;
// The menu icon rests this far right of its button's centre and slides to the centre when the menu
// opens: (64 - 28) / 2 is 18, so it moves from 28 to 18.
constexpr qreal kIconShift = 10;
constexpr qreal kLogoutWidth = 64;
constexpr qreal kClockGap = 50;
constexpr qreal kClockWidth = 150;
constexpr qreal kOrdersX = 76;
constexpr qreal kOrdersWidth = 180;
constexpr qreal kSearchWidth = 320;
constexpr qreal kClearSize = 44;

// Builds the language key from the entry's name, so "setup" gives "side_menu_setup"; "update" is
// the one name whose key differs.
QString entryLabelKey(const QString& name)
{
    if (name == QLatin1String("update")) {
        return QStringLiteral("side_menu_get_updates");
    }
    return QStringLiteral("side_menu_") + name;
}

} // namespace

const QUrl OptionsMenu::kHelpPageSi{
    QStringLiteral("https://www.zelvik.example/pogosta-vprasanja.html")};
const QUrl OptionsMenu::kHelpPagePl{
    QStringLiteral("https://pl.zelvik.example/czeste-pytania.html")};

// The order here is the order down the side menu. The names are also the keys of the entry buttons
// and the screens, and entryShown(), entryLabelKey() and entryTapped() compare against them, so a
// renamed entry has to change in all of these.
const QStringList OptionsMenu::kEntries = {
    QStringLiteral("close_shift"),  QStringLiteral("cash_deposit"), QStringLiteral("documents"),
    QStringLiteral("transactions"), QStringLiteral("report"),       QStringLiteral("update"),
    QStringLiteral("setup"),        QStringLiteral("help"),         QStringLiteral("about")};

// An empty function puts the default opener back, so urlOpener() can be called without a check.
void OptionsMenu::setUrlOpener(UrlOpener opener)
{
    urlOpener() =
        opener ? std::move(opener) : [](const QUrl& url) { return AppServices::openUrl(url); };
}

OptionsMenu::OptionsMenu(ScreenMain* screen, QGraphicsItem* parent)
    : OptionsMenuLayer(parent), m_screen(screen), m_db(SQLite::create())
{
    setName(QStringLiteral("options_menu_mc"));
    build();
    m_helpMsg = new MsgDialog(this);
    m_helpMsg->setName(QStringLiteral("help_msg_dialog_mc"));
    setVisible(false);
    // Has to follow build(), which creates the search field.
    _searchReset();
    layOut();
    if (auto* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        // The listener stays for the life of the menu, so a resize is followed while the menu is
        // hidden too.
        stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                [this](const CustomEvent&) { layOut(); });
    }
}

OptionsMenu::~OptionsMenu()
{
    _clearMemory();
}

// Stops the timers and takes this object's listeners off the stage and the shift dialog. Neither
// of them belongs to the menu, and a listener left behind would call into a destroyed object. The
// destructor runs it again, which is why both timer ids are zeroed once cleared.
void OptionsMenu::_clearMemory()
{
    stopClock();
    cancelSearch();
    if (auto* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->removeAllListeners(this);
    }
    if (m_screen && m_screen->_shiftDialog) {
        m_screen->_shiftDialog->removeAllListeners(this);
    }
}

// Siblings are stacked in the order they are created, so the order here matters: the dimmer covers
// the top bar's items, the screens and the side menu lie above the dimmer, and the menu button
// comes last to stay within reach while the menu is out. A screen raises itself when shown, but
// its area begins beside the side menu and below the top bar, so it covers neither.
void OptionsMenu::build()
{
    m_topBar = new RectShape(Theme::designWidth, kTopBarHeight, Theme::panel, 0, this);
    m_topBar->setName(QStringLiteral("top_bar_bg_mc"));
    m_topBar->setMouseEnabled(true);

    m_clock = new DisplayObject(this);
    m_clock->setName(QStringLiteral("clock_mc"));
    m_clock->setMouseEnabled(false);
    m_time = new TextField(m_clock);
    m_time->setName(QStringLiteral("time_txt"));
    m_time->setFontSize(Theme::fontTitle);
    m_time->setBold(true);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_time->setBox(kClockWidth, 32);
    m_time->setPos(0, 4);
    m_date = new TextField(m_clock);
    m_date->setName(QStringLiteral("date_txt"));
    m_date->setFontSize(Theme::fontSmall);
    m_date->setColor(Theme::textMuted);
    m_date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_date->setBox(kClockWidth, 22);
    m_date->setPos(0, 36);

    m_logoutButton =
        new CustomButton(QStringLiteral("logout_btn"), QSizeF(kLogoutWidth, kTopBarHeight),
                         CustomButton::Look::Neutral, false, 4, this);
    auto* power =
        new TopBarIcon(TopBarIcon::Kind::Logout, kIconSize, Theme::textOnDark, m_logoutButton);
    power->setPos((kLogoutWidth - kIconSize) / 2, (kTopBarHeight - kIconSize) / 2);
    m_logoutButton->onClick(this, [this] { _logout(); });

    m_ordersButton = new CustomButton(QStringLiteral("orders_btn"),
                                      QSizeF(kOrdersWidth, kTopBarHeight - 2 * Theme::spacing),
                                      CustomButton::Look::Accent, true, 4, this);
    m_ordersButton->setPos(kOrdersX, Theme::spacing);
    // Stands until the first count arrives from _ordersUpdateCount().
    m_ordersButton->_changeText(
        LangPack::escapeMarkup(LangPack::tr(QStringLiteral("orders_button_open"))) +
        QStringLiteral(" (0)"));
    m_ordersButton->setVisible(false);
    m_ordersButton->onClick(this, [this] {
        if (m_screen) {
            m_screen->_switchSlide(QStringLiteral("orders"));
        }
    });

    m_search = new CustomLoginInput(QStringLiteral("search_mc"), kSearchWidth, {}, this);
    m_search->setAlpha(kSearchAlpha);
    m_search->_changeOverlayText(LangPack::tr(QStringLiteral("search_articles")));
    // The text stops short of the clear button inside the field: with a padding of 16, for
    // example, 320 - 32 - 44 leaves 244.
    m_search->inputField()->setBox(kSearchWidth - 2 * Theme::padding - kClearSize,
                                   Theme::touchTarget);
    m_searchClear =
        new CustomButton(QStringLiteral("search_clear_btn"), QSizeF(kClearSize, kClearSize),
                         CustomButton::Look::Light, false, 4, m_search);
    m_searchClear->setPos(kSearchWidth - kClearSize - 6, (Theme::touchTarget - kClearSize) / 2);
    auto* cross = new TopBarIcon(TopBarIcon::Kind::Clear, 24, Theme::textOnLight, m_searchClear);
    cross->setPos((kClearSize - 24) / 2, (kClearSize - 24) / 2);
    m_searchClear->onClick(this, [this] { _searchReset(); });
    m_search->inputField()->addEventListener(QStringLiteral("keyUp"), this,
                                             [this](const CustomEvent&) { searchKeyUp(); });
    m_search->inputField()->addEventListener(TextField::FOCUS_IN, this,
                                             [this](const CustomEvent&) { searchFocus(true); });
    m_search->inputField()->addEventListener(TextField::FOCUS_OUT, this,
                                             [this](const CustomEvent&) { searchFocus(false); });

    m_dimmer = new RectShape(Theme::designWidth, Theme::designHeight, Theme::dim, 0, this);
    m_dimmer->setName(QStringLiteral("dimmer_mc"));
    m_dimmer->setMouseEnabled(false);
    m_dimmer->setVisible(false);
    m_dimmer->setAlpha(0);
    m_dimmer->addEventListener(DisplayObject::CLICK, this, [this](const CustomEvent&) {
        // While the menu slides shut the dimmer is still visible but its mouse is already off;
        // this check keeps a click in that time from opening the menu again.
        if (m_dimmer->mouseEnabled()) {
            toggleMenu();
        }
    });

    // The other names of kEntries, "close_shift", "cash_deposit" and "help", are actions without a
    // screen, and entryTapped() handles them by name.
    for (const QString& name :
         {QStringLiteral("documents"), QStringLiteral("transactions"), QStringLiteral("report"),
          QStringLiteral("update"), QStringLiteral("setup"), QStringLiteral("about")}) {
        OptionSubScreen* screen = nullptr;
        if (name == QLatin1String("documents")) {
            screen = new DocumentsOptions(this, this);
        } else if (name == QLatin1String("transactions")) {
            screen = new TransactionsOptions(this, this);
        } else if (name == QLatin1String("report")) {
            screen = new ReportOptions(this, this);
        } else if (name == QLatin1String("update")) {
            screen = new UpdateOptions(this);
        } else if (name == QLatin1String("about")) {
            screen = new AboutOptions(this);
        } else if (name == QLatin1String("setup")) {
            screen = new SetupOptions(this, this);
        } else {
            screen = new OptionSubScreen(name + QStringLiteral("_options_mc"), entryLabelKey(name),
                                         this);
        }
        m_subScreens.insert(name, screen);
    }

    m_side = new DisplayObject(this);
    m_side->setName(QStringLiteral("side_menu_mc"));
    m_sideBg =
        new RectShape(kSideMenuWidth, Theme::designHeight - kTopBarHeight, Theme::panel, 0, m_side);
    m_sideBg->setName(QStringLiteral("side_menu_bg_mc"));
    m_sideBg->setMouseEnabled(true);
    auto* edge = new RectShape(Theme::borderWidth, Theme::designHeight, Theme::border, 0, m_side);
    edge->setPos(kSideMenuWidth - Theme::borderWidth, 0);
    edge->setName(QStringLiteral("side_menu_edge_mc"));
    m_logedInAs = new TextField(m_side);
    m_logedInAs->setName(QStringLiteral("loged_in_as_txt"));
    m_logedInAs->setFontSize(Theme::fontSmall);
    m_logedInAs->setColor(Theme::textMuted);
    m_logedInAs->setBox(kEntryWidth, 22);
    m_logedInAs->setPos(kEntryX, 24);
    m_logedInAs->setText(LangPack::tr(QStringLiteral("side_menu_loged_in_as")));
    m_employee = new TextField(m_side);
    m_employee->setName(QStringLiteral("employee_txt"));
    m_employee->setFontSize(Theme::fontBody + 2);
    m_employee->setBold(true);
    m_employee->setBox(kEntryWidth, 30);
    m_employee->setPos(kEntryX, 48);
    for (const QString& name : kEntries) {
        auto* button =
            new CustomButton(name + QStringLiteral("_btn"), QSizeF(kEntryWidth, kEntryHeight),
                             CustomButton::Look::Neutral, true, 4, m_side);
        button->_changeText(LangPack::escapeMarkup(LangPack::tr(entryLabelKey(name))));
        // A provisional place for every button; layOutEntries() gives the shown ones their rows.
        button->setPos(kEntryX, kFirstEntryY);
        button->setVisible(false);
        // The name is captured by value, since the loop variable is gone by the time of the tap.
        button->onClick(this, [this, name] { entryTapped(name); });
        m_entries.insert(name, button);
    }
    m_side->setPos(-kSideMenuWidth, kTopBarHeight);
    m_side->setVisible(false);

    m_menuButton =
        new CustomButton(QStringLiteral("menu_btn"), QSizeF(kMenuButtonWidth, kTopBarHeight),
                         CustomButton::Look::Neutral, false, 4, this);
    m_menuButton->onClick(this, [this] { toggleMenu(); });
    // The icon is a child of the menu and not of the button, so it can slide while the button
    // stays in place.
    m_icon = new TopBarIcon(TopBarIcon::Kind::Menu, kIconSize, Theme::textOnDark, this);
    m_icon->setName(QStringLiteral("menu_icon_mc"));
    m_icon->setPos((kMenuButtonWidth - kIconSize) / 2 + kIconShift,
                   (kTopBarHeight - kIconSize) / 2);
}

// Returns what remains of the stage beside the side menu and below the top bar. On a stage smaller
// than these, the size stops at zero instead of turning negative.
QRectF OptionsMenu::subScreenArea() const
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    return QRectF(kSideMenuWidth, kTopBarHeight, std::max<qreal>(0, w - kSideMenuWidth),
                  std::max<qreal>(0, h - kTopBarHeight));
}

DisplayObject* OptionsMenu::dimmer() const
{
    return m_dimmer;
}

void OptionsMenu::layOut()
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    m_topBar->setSize(w, kTopBarHeight);
    m_logoutButton->setPos(w - kLogoutWidth, 0);
    // Counted from the right edge: on a stage 1280 wide the logout button starts at 1216 and the
    // clock at 1016, which leaves the gap of 50 between them.
    m_clock->setPos(w - kLogoutWidth - kClockGap - kClockWidth, 0);
    m_search->setPos(kOrdersX + kOrdersWidth + Theme::spacing * 2,
                     (kTopBarHeight - Theme::touchTarget) / 2);
    // Handed over after each move, so that the field's original position is the new one.
    m_search->setOriginalPos(m_search->pos());
    m_dimmer->setSize(w, h);
    m_sideBg->setSize(kSideMenuWidth, std::max<qreal>(0, h - kTopBarHeight));
    const QRectF area = subScreenArea();
    for (OptionSubScreen* s : std::as_const(m_subScreens)) {
        // A closed screen just keeps the area and places its content at the next _show(); an open
        // one is laid out at once.
        s->setArea(area);
    }
}

bool OptionsMenu::ordersInUse() const
{
    return Settings::isOn(SettingsKeys::orders);
}

// Decides by name whether an entry is offered; a name without a rule is shown. The shift and
// deposit entries need the setting to be exactly "1", transactions needs one of two payment
// settings to be non-zero, and the report depends on the logged-in user's data instead of a
// setting.
bool OptionsMenu::entryShown(const QString& name) const
{
    if (name == QLatin1String("close_shift")) {
        return Settings::text(SettingsKeys::shifts) == QLatin1String("1");
    }
    if (name == QLatin1String("cash_deposit")) {
        return Settings::text(SettingsKeys::cash_deposit) == QLatin1String("1");
    }
    if (name == QLatin1String("transactions")) {
        return Settings::isNonZero(SettingsKeys::payment_bankart) ||
               Settings::isNonZero(SettingsKeys::payment_moneta);
    }
    if (name == QLatin1String("report")) {
        const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
        return Settings::isOnValue(user.value(QStringLiteral("reports")));
    }
    return true;
}

void OptionsMenu::layOutEntries()
{
    qreal y = kFirstEntryY;
    for (const QString& name : kEntries) {
        CustomButton* b = m_entries.value(name);
        const bool shown = entryShown(name);
        b->setVisible(shown);
        // A hidden entry takes no row, so the next one moves up: without "close_shift",
        // "cash_deposit" stands at kFirstEntryY.
        if (shown) {
            b->setPos(kEntryX, y);
            y += kEntryStep;
        }
    }
}

void OptionsMenu::_show(const QVariantMap& params)
{
    Q_UNUSED(params);
    setVisible(true);
    layOut();
    // The entries are chosen again here because settings and user may have changed; openMenu()
    // just slides in what was laid out.
    layOutEntries();
    if (ordersInUse()) {
        _ordersUpdateCount();
    }
    // With the menu still out from before, the top items stay hidden and the clock stays stopped
    // until _closeMenu() brings both back.
    showTopItems(!_menuOpened);
    if (!_menuOpened) {
        startClock();
    }
}

// Leaves the menu and an open screen in their state, so the next _show() finds them as they were.
void OptionsMenu::_hide()
{
    if (m_helpMsg->_dialogOpened()) {
        m_helpMsg->_hide(true);
    }
    setVisible(false);
    stopClock();
}

// Writes the employee's name into the side menu. The surname is added with its space just when
// there is one, and without a logged-in user the text is empty.
void OptionsMenu::_setPermissions()
{
    const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    QString name = user.value(QStringLiteral("name")).toString();
    const QString surname = user.value(QStringLiteral("surname")).toString();
    if (!surname.isEmpty()) {
        name += QLatin1Char(' ') + surname;
    }
    m_employee->setText(name);
}

// Counts the side menu and its screens; the help message and the dialogs of the main screen do not
// count.
bool OptionsMenu::hasOpenDialog() const
{
    return _menuOpened || !_optionSubScreenCurrent.isEmpty();
}

void OptionsMenu::showTopItems(bool shown)
{
    m_clock->setVisible(shown);
    m_logoutButton->setVisible(shown);
    m_ordersButton->setVisible(shown && ordersInUse());
    // The slide is looked at when this is called, so a change of slide shows in the search field
    // at the next call.
    m_search->setVisible(shown && m_screen && m_screen->_slideCurrent == QLatin1String("invoice"));
}

void OptionsMenu::toggleMenu()
{
    if (_menuOpened) {
        _closeMenu(false);
    } else {
        openMenu();
    }
}

void OptionsMenu::openMenu()
{
    showTopItems(false);
    m_dimmer->setVisible(true);
    m_dimmer->setAlpha(0);
    m_dimTween = Tween::fadeTo(m_dimmer, kSlideSeconds, 1, Ease::strongOut);
    m_side->setPos(-kSideMenuWidth, kTopBarHeight);
    m_side->setVisible(true);
    m_sideTween = Tween::moveTo(m_side, kSlideSeconds, QPointF(0, kTopBarHeight), Ease::strongOut);
    TweenVars iconVars;
    iconVars.x = (kMenuButtonWidth - kIconSize) / 2;
    m_iconTween = Tween::to(m_icon, kSlideSeconds, iconVars, Ease::strongOut);
    m_dimmer->setMouseEnabled(true);
    // The clock is hidden under the open menu, so its timer need not run; _closeMenu() starts it
    // again.
    stopClock();
    _menuOpened = true;
}

// Puts the menu away along with the screen opened from it. On a closed menu it does nothing, so
// callers need not check first.
void OptionsMenu::_closeMenu(bool immediate)
{
    if (!_menuOpened) {
        return;
    }
    _menuOpened = false;
    showTopItems(true);
    const qreal iconRest = (kMenuButtonWidth - kIconSize) / 2 + kIconShift;
    // Opening tweens still running would pull against the closing ones or move the parts after an
    // immediate close. The handles are empty until the menu has been opened once.
    for (Tween::Ptr* t : {&m_dimTween, &m_sideTween, &m_iconTween}) {
        if (*t) {
            (*t)->kill();
        }
    }
    if (immediate) {
        m_dimmer->setAlpha(0);
        m_dimmer->setVisible(false);
        m_side->setPos(-kSideMenuWidth, kTopBarHeight);
        m_side->setVisible(false);
        m_icon->setX(iconRest);
    } else {
        // Dimmer and side menu are hidden when their tweens end, so that the movement out can be
        // seen.
        m_dimTween = Tween::fadeTo(m_dimmer, kSlideSeconds, 0, Ease::strongOut,
                                   [this] { m_dimmer->setVisible(false); });
        m_sideTween = Tween::moveTo(m_side, kSlideSeconds, QPointF(-kSideMenuWidth, kTopBarHeight),
                                    Ease::strongOut, [this] { m_side->setVisible(false); });
        TweenVars iconVars;
        iconVars.x = iconRest;
        m_iconTween = Tween::to(m_icon, kSlideSeconds, iconVars, Ease::strongOut);
    }
    m_dimmer->setMouseEnabled(false);
    startClock();
    if (!_optionSubScreenCurrent.isEmpty()) {
        // The name is copied because the member is emptied before the screen closes;
        // hasOpenDialog() then already answers false during the closing.
        const QString name = _optionSubScreenCurrent;
        _optionSubScreenCurrent.clear();
        closeSubScreen(name, immediate);
    }
}

// Closes the open screen before anything else happens. With "documents" open, a tap on "documents"
// just closes it, while a tap on "setup" closes it and opens "setup". The shift and deposit
// entries also close the menu, since their dialogs belong to the main screen; help and the screens
// leave it out.
void OptionsMenu::entryTapped(const QString& name)
{
    if (!_optionSubScreenCurrent.isEmpty()) {
        const QString open = _optionSubScreenCurrent;
        _optionSubScreenCurrent.clear();
        closeSubScreen(open, false);
        if (open == name) {
            return;
        }
    }
    if (name == QLatin1String("close_shift")) {
        _closeMenu(false);
        openShiftClose();
    } else if (name == QLatin1String("cash_deposit")) {
        _closeMenu(false);
        openCashDeposit();
    } else if (name == QLatin1String("help")) {
        openHelp();
    } else if (m_subScreens.contains(name)) {
        openSubScreen(name);
    }
}

// Expects a name that has both a screen and an entry button, as entryTapped() makes sure of;
// neither lookup is checked here.
void OptionsMenu::openSubScreen(const QString& name)
{
    OptionSubScreen* s = m_subScreens.value(name);
    _optionSubScreenCurrent = name;
    // Answers a screen that closes itself: the menu forgets its name and closeSubScreen()
    // unselects the entry. The _hide() called there returns at once, because the screen has
    // already marked itself closed.
    s->addEventListener(OptionSubScreen::SCREEN_CLOSED, this, [this, name](const CustomEvent&) {
        if (!_optionSubScreenCurrent.isEmpty()) {
            const QString open = _optionSubScreenCurrent;
            _optionSubScreenCurrent.clear();
            closeSubScreen(open, false);
        }
        Q_UNUSED(name);
    });
    s->setArea(subScreenArea());
    s->_show();
    m_entries.value(name)->_select();
}

void OptionsMenu::closeSubScreen(const QString& name, bool immediate)
{
    OptionSubScreen* s = m_subScreens.value(name);
    if (!s) {
        return;
    }
    // Removed before _hide(), which sends this same event, so that the handler hears just the
    // screens that close themselves.
    s->removeEventListener(OptionSubScreen::SCREEN_CLOSED, this);
    s->_hide(immediate);
    m_entries.value(name)->_unselect();
}

void OptionsMenu::openShiftClose()
{
    if (!m_screen || !m_screen->_shiftDialog) {
        return;
    }
    ShiftDialog* dialog = m_screen->_shiftDialog;
    dialog->addEventListener(
        ModalDialog::DIALOG_ACTION, this, [this, dialog](const CustomEvent& e) {
            // The listener takes itself off at the first action, whatever its type, so that
            // repeated openings do not leave several behind and one confirmation logs out once.
            dialog->removeEventListener(ModalDialog::DIALOG_ACTION, this);
            if (e.params().value(QStringLiteral("type")).toString() == QLatin1String("confirm")) {
                _logout();
            }
        });
    dialog->_show();
}

void OptionsMenu::openCashDeposit()
{
    if (m_screen && m_screen->_cashDepositDialog) {
        m_screen->_cashDepositDialog->_show();
    }
}

void OptionsMenu::openHelp()
{
    // Any language other than "pl" gets the page kHelpPageSi.
    const bool polish = GlobalStore::text(GlobalStore::LANG) == QLatin1String("pl");
    const QUrl page = polish ? kHelpPagePl : kHelpPageSi;
    if (urlOpener()(page)) {
        return;
    }
    // Without a browser the tap would do nothing visible: say so, with the address to open
    // on another device.
    m_helpMsg->_show(LangPack::tr(QStringLiteral("side_menu_help_error_title")),
                     LangPack::escapeMarkup(LangPack::tr(QStringLiteral("side_menu_help_error"))) +
                         QStringLiteral("<br><b>") + LangPack::escapeMarkup(page.toString()) +
                         QStringLiteral("</b>"),
                     MsgDialog::LAYOUT_CLOSE);
}

void OptionsMenu::_logout()
{
    // The user is cleared before the slide changes, so the "pin" slide starts with nobody logged
    // in. It is cleared even when there is no screen to switch.
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant());
    if (m_screen) {
        m_screen->_switchSlide(QStringLiteral("pin"));
    }
}

// Keeps one count query running at a time. Calls made meanwhile set a flag, so three calls during
// a query lead to one more query and not three.
void OptionsMenu::_ordersUpdateCount()
{
    if (m_countRunning) {
        m_countAgain = true;
        return;
    }
    m_countRunning = true;
    DbQuery::query(
        m_db, this,
        QStringLiteral("SELECT COUNT(t1.id) orders_count FROM orders t1 WHERE "
                       "t1.active=1;"),
        {}, [this](bool ok, const QVariantList& rows) {
            m_countRunning = false;
            // Orders may have changed since this query began, so its result is dropped, failed or
            // not, and a new one is started. The running flag is already down, or that call would
            // just set the repeat flag again.
            if (m_countAgain) {
                m_countAgain = false;
                _ordersUpdateCount();
                return;
            }
            // After a failure the button keeps the last count instead of showing a false zero.
            if (!ok) {
                return;
            }
            const qint64 count =
                rows.isEmpty()
                    ? 0
                    : rows.first().toMap().value(QStringLiteral("orders_count")).toLongLong();
            m_ordersButton->_changeText(
                LangPack::escapeMarkup(LangPack::tr(QStringLiteral("orders_button_open"))) +
                QStringLiteral(" (") + QString::number(count) + QStringLiteral(")"));
        });
}

// Clock.

void OptionsMenu::startClock()
{
    if (!m_clockRunning) {
        m_clockRunning = true;
        m_clockTimer = Clock::setInterval(
            1000, [this] { tick(); }, this);
    }
    // Outside the check, so the time is right at once and not a second later, even if the timer
    // was running already.
    tick();
}

void OptionsMenu::stopClock()
{
    if (m_clockTimer) {
        // An id of 0 stands for no timer, so stopping twice clears it once.
        Clock::clearTimer(m_clockTimer);
        m_clockTimer = 0;
    }
    m_clockRunning = false;
}

// Runs every second but writes the texts just when the shown minute or day has changed, which
// saves setting the same text sixty times a minute.
void OptionsMenu::tick()
{
    const QDateTime now = Clock::now();
    const QTime t = now.time();
    const QDate d = now.date();
    // The hour is compared as well because the clock can stand still for long: stopped at 10:15
    // and started at 11:15, the minute alone would look unchanged.
    if (t.hour() != m_shownHour || t.minute() != m_shownMinute) {
        m_shownHour = t.hour();
        m_shownMinute = t.minute();
        m_time->setText(FormatHelper::_formatTime(now, false));
    }
    if (d.year() != m_shownYear || d.month() != m_shownMonth || d.day() != m_shownDay) {
        m_shownYear = d.year();
        m_shownMonth = d.month();
        m_shownDay = d.day();
        m_date->setText(FormatHelper::_formatDate(now, false));
    }
}

// Search field.

void OptionsMenu::searchFocus(bool in)
{
    m_search->setAlpha(in ? 1.0 : kSearchAlpha);
}

// Each key restarts the wait, so a search goes out once typing has paused for kSearchDelayMs.
// Below three characters no search is sent: "ab" resets the results at once and leaves the text in
// the field.
void OptionsMenu::searchKeyUp()
{
    cancelSearch();
    if (m_search->_getInputValue().length() >= 3) {
        m_searchTimer = Clock::setTimeout(
            kSearchDelayMs, [this] { sendSearch(); }, this);
    } else {
        dispatchEvent(SEARCH_RESET);
    }
}

void OptionsMenu::cancelSearch()
{
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
        m_searchTimer = 0;
    }
}

void OptionsMenu::sendSearch()
{
    // The timer has fired, so its id is dropped before listeners run; cancelSearch() would
    // otherwise clear a spent id.
    m_searchTimer = 0;
    // The text is read now and not when the timer was set, so the query is what the field holds at
    // this moment.
    dispatchEvent(SEARCH_GO, {{QStringLiteral("search_query"), m_search->_getInputValue()}});
}

// Empties the field, brings its placeholder back and tells the listeners, even when the field was
// empty before.
void OptionsMenu::_searchReset()
{
    m_search->_setInputValue(QString());
    m_search->placeholderField()->setVisible(true);
    dispatchEvent(SEARCH_RESET);
}
