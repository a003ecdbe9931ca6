#include "OptionsFixture.h"
#include "SalesUnderMenu.h"

#include "core/Settings.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ArtListSearchItem.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/CashDepositDialog.h"
#include "shell/CustomButton.h"
#include "shell/MsgDialog.h"
#include "shell/ScrollListItem.h"
#include "support/RawSqlite.h"
#include "ui/TextField.h"

namespace {

struct EntryCase
{
    const char* name;
    const char* shifts;
    const char* cashDeposit;
    const char* bankart;
    const char* moneta;
    int reports;
    QStringList shown; // top down, 50 units apart from 105
};

} // namespace

TEST_F(OptionsApp, SideMenuEntriesFollowSettingsAndRights)
{
    signIn();
    const QList<EntryCase> cases = {
        {"nine",
         "1",
         "1",
         "1",
         "0",
         1,
         {"close_shift", "cash_deposit", "documents", "transactions", "report", "update", "setup",
          "help", "about"}},
        {"five", "0", "0", "0", "0", 0, {"documents", "update", "setup", "help", "about"}},
        {"mobile only, no report",
         "1",
         "0",
         "0",
         "2",
         0,
         {"close_shift", "documents", "transactions", "update", "setup", "help", "about"}},
        // Only the text "1" switches shifts and deposits on; a right held only at 1.
        {"odd values", "2", "yes", "0", "0", 2, {"documents", "update", "setup", "help", "about"}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::_writeLocalSettings("shifts", c.shifts);
        Settings::_writeLocalSettings("cash_deposit", c.cashDeposit);
        Settings::_writeLocalSettings("payment_bankart", c.bankart);
        Settings::_writeLocalSettings("payment_moneta", c.moneta);
        QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
        user["reports"] = c.reports;
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA, user);
        menu()->_show();
        qreal y = OptionsMenu::kFirstEntryY;
        for (const QString& name : OptionsMenu::kEntries) {
            const bool expected = c.shown.contains(name);
            EXPECT_EQ(menu()->entry(name)->isVisibleTo(menu()->sideMenu()), expected)
                << name.toStdString();
            if (expected) {
                EXPECT_EQ(menu()->entry(name)->y(), y) << name.toStdString();
                y += OptionsMenu::kEntryStep;
            }
        }
        if (c.shown.size() == 9 || c.shown.size() == 5) {
            openSideMenu();
            shot(QStringLiteral("options_side_menu_%1").arg(c.shown.size()));
            menu()->_closeMenu(true);
        }
    }
    EXPECT_EQ(menu()->employeeName()->text(), "Ana Novak");
}

TEST_F(OptionsApp, EntriesOpenSwitchAndCloseSubScreens)
{
    signIn();
    GlobalStore::set(GlobalStore::LANG, "en");
    EXPECT_FALSE(menu()->_menuOpened);
    EXPECT_TRUE(menu()->searchField()->isVisible());
    EXPECT_TRUE(menu()->clockGroup()->isVisible());
    shot("options_top_bar");

    // Closing a closed side menu does nothing.
    menu()->_closeMenu(true);
    EXPECT_FALSE(menu()->sideMenu()->isVisible());

    openSideMenu();
    EXPECT_TRUE(menu()->_menuOpened);
    EXPECT_TRUE(menu()->sideMenu()->isVisible());
    EXPECT_EQ(menu()->sideMenu()->x(), 0);
    EXPECT_FALSE(menu()->searchField()->isVisible());
    EXPECT_FALSE(menu()->clockGroup()->isVisible());
    EXPECT_FALSE(menu()->logoutButton()->isVisible());
    EXPECT_EQ(menu()->dimmer()->alpha(), 1);

    OptionSubScreen* documents = menu()->subScreen("documents");
    OptionSubScreen* report = menu()->subScreen("report");
    EventRecorder docEvents(documents->events(), {"screenOpened", "screenClosed"});
    tapEntry("documents");
    EXPECT_EQ(menu()->_optionSubScreenCurrent, "documents");
    EXPECT_TRUE(menu()->entry("documents")->isSelected());
    EXPECT_TRUE(documents->isOpen());
    EXPECT_EQ(documents->alpha(), 1);
    EXPECT_EQ(docEvents.types(), QStringList{"screenOpened"});
    EXPECT_EQ(documents->pos(), menu()->subScreenArea().topLeft());

    // The same entry again closes it; the side menu stays.
    tapEntry("documents");
    EXPECT_TRUE(menu()->_optionSubScreenCurrent.isEmpty());
    EXPECT_FALSE(menu()->entry("documents")->isSelected());
    EXPECT_FALSE(documents->isVisible());
    EXPECT_TRUE(menu()->_menuOpened);

    // Another entry switches.
    tapEntry("documents");
    tapEntry("report");
    EXPECT_FALSE(documents->isOpen());
    EXPECT_FALSE(menu()->entry("documents")->isSelected());
    EXPECT_TRUE(report->isOpen());
    EXPECT_TRUE(menu()->entry("report")->isSelected());

    // Help closes the open screen, opens the Slovene page for English, the menu stays.
    tapEntry("help");
    EXPECT_FALSE(report->isOpen());
    EXPECT_TRUE(menu()->_optionSubScreenCurrent.isEmpty());
    EXPECT_TRUE(menu()->_menuOpened);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], OptionsMenu::kHelpPageSi);
    GlobalStore::set(GlobalStore::LANG, "pl");
    tapEntry("help");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], OptionsMenu::kHelpPagePl);

    // A screen that closes itself.
    tapEntry("update");
    OptionSubScreen* update = menu()->subScreen("update");
    ASSERT_TRUE(update->isOpen());
    update->_hide();
    settle(600);
    EXPECT_TRUE(menu()->_optionSubScreenCurrent.isEmpty());
    EXPECT_FALSE(menu()->entry("update")->isSelected());
    EXPECT_TRUE(menu()->_menuOpened);

    // The menu button closes the side menu and the open screen with it.
    tapEntry("setup");
    shot("options_sub_screen_open");
    tap(menu()->menuButton());
    EXPECT_FALSE(menu()->_menuOpened);
    EXPECT_TRUE(menu()->_optionSubScreenCurrent.isEmpty());
    settle(600);
    EXPECT_FALSE(menu()->sideMenu()->isVisible());
    EXPECT_FALSE(menu()->dimmer()->isVisible());
    EXPECT_FALSE(menu()->subScreen("setup")->isVisible());
    EXPECT_TRUE(menu()->searchField()->isVisible());

    // A tap on the dimmer beside the side menu closes it too.
    openSideMenu();
    driver->click(QPointF(700, 400));
    EXPECT_FALSE(menu()->_menuOpened);
    settle(600);
    EXPECT_FALSE(menu()->dimmer()->isVisible());

    // Immediate close of menu and screen together.
    openSideMenu();
    tapEntry("about");
    menu()->_closeMenu(true);
    EXPECT_FALSE(menu()->sideMenu()->isVisible());
    EXPECT_FALSE(menu()->subScreen("about")->isVisible());
    EXPECT_FALSE(menu()->dimmer()->isVisible());
}

TEST_F(OptionsApp, SearchFieldSendsDelayedSearchesAndResets)
{
    signIn();
    EventRecorder rec(menu()->events(), {"searchGo", "searchReset"});
    tap(menu()->searchField());
    EXPECT_EQ(menu()->searchField()->alpha(), 1);
    driver->type("ab");
    EXPECT_EQ(rec.types(), (QStringList{"searchReset", "searchReset"}));
    rec.clear();
    driver->type("c");
    settle(200);
    EXPECT_EQ(rec.count("searchGo"), 0);
    driver->type("d"); // postpones the search
    settle(250);
    EXPECT_EQ(rec.count("searchGo"), 0);
    settle(100);
    ASSERT_EQ(rec.count("searchGo"), 1);
    EXPECT_EQ(rec.last("searchGo")->params().value("search_query"), "abcd");

    // Back to two characters: a reset at once and the pending search dropped.
    rec.clear();
    driver->type("e");
    driver->key(Qt::Key_Backspace);
    driver->key(Qt::Key_Backspace);
    driver->key(Qt::Key_Backspace);
    settle(600);
    EXPECT_EQ(rec.count("searchGo"), 0);
    EXPECT_EQ(rec.types().last(), "searchReset");

    // The clear button inside the 0.3 s: a reset now, then a search with an empty query.
    rec.clear();
    driver->type("x");
    tap(menu()->searchClearButton());
    EXPECT_EQ(rec.types(), QStringList{"searchReset"});
    EXPECT_TRUE(menu()->searchField()->_getInputValue().isEmpty());
    settle(400);
    ASSERT_EQ(rec.count("searchGo"), 1);
    EXPECT_EQ(rec.last("searchGo")->params().value("search_query"), "");
    EXPECT_TRUE(menu()->searchField()->placeholderField()->isVisible());
}

TEST_F(OptionsApp, OpenOrdersButtonCountsActiveOrders)
{
    signIn();
    Settings::_writeLocalSettings("orders", "1");
    // The button reads "Orders (0)" before any count, so the first count must show another.
    dbRows("INSERT INTO orders (active) VALUES (1), (0)");
    menu()->_show();
    ASSERT_TRUE(pump([&] { return menu()->ordersButton()->label() == "Orders (1)"; }));
    EXPECT_TRUE(menu()->ordersButton()->isVisible());
    dbRows("INSERT INTO orders (active) VALUES (1), (0)");
    menu()->_ordersUpdateCount();
    ASSERT_TRUE(pump([&] { return menu()->ordersButton()->label() == "Orders (2)"; }));

    // A count asked while one runs (an order stored meanwhile by a connection of the test's
    // own, without a turn of the event loop) is made again after it: the button ends on it.
    menu()->_ordersUpdateCount();
    {
        RawSqlite raw;
        ASSERT_TRUE(raw.exec("INSERT INTO orders (active) VALUES (1)"))
            << raw.error().toStdString();
    }
    menu()->_ordersUpdateCount();
    ASSERT_TRUE(pump([&] { return menu()->ordersButton()->label() == "Orders (3)"; }));
    testloop::runUntilIdle();
    EXPECT_EQ(menu()->ordersButton()->label(), "Orders (3)");
    shot("options_top_bar_orders");

    // Open orders off: no button. On the orders slide: no search field.
    tap(menu()->ordersButton());
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "orders"; }));
    EXPECT_FALSE(menu()->searchField()->isVisible());
    Settings::_writeLocalSettings("orders", "0");
    menu()->_show();
    EXPECT_FALSE(menu()->ordersButton()->isVisible());
}

TEST_F(OptionsApp, ShiftCloseDepositAndLogout)
{
    signIn();
    Settings::_writeLocalSettings("shifts", "1");
    Settings::_writeLocalSettings("cash_deposit", "1");
    menu()->_show();

    // A cancelled shift close keeps the employee signed in, the side menu closed.
    openSideMenu();
    tapEntry("close_shift");
    ShiftDialog* shift = screenMain()->_shiftDialog;
    ASSERT_TRUE(shift->_dialogOpened());
    EXPECT_FALSE(menu()->_menuOpened);
    closeKeypad();
    tap(shift->cancelButton());
    settle(600);
    EXPECT_EQ(screenMain()->_slideCurrent, "invoice");
    EXPECT_TRUE(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).isValid());

    // A deposit: the dialog opens, the menu closes, nobody is logged out.
    openSideMenu();
    tapEntry("cash_deposit");
    EXPECT_TRUE(screenMain()->_cashDepositDialog->_dialogOpened());
    EXPECT_FALSE(menu()->_menuOpened);
    closeKeypad();
    tap(screenMain()->_cashDepositDialog->cancelButton());
    settle(600);
    EXPECT_EQ(screenMain()->_slideCurrent, "invoice");

    // A confirmed shift close logs out.
    openSideMenu();
    tapEntry("close_shift");
    ASSERT_TRUE(shift->_dialogOpened());
    closeKeypad();
    tap(shift->okButton());
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "pin"; }));
    EXPECT_FALSE(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).isValid());
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(menu()->employeeName()->text(), "Ana Novak");
}

TEST_F(OptionsApp, LogoutButtonAndClock)
{
    signIn();
    const QString time = menu()->timeLine()->text();
    const QString date = menu()->dateLine()->text();
    EXPECT_FALSE(time.isEmpty());
    EXPECT_FALSE(date.isEmpty());

    // Across midnight the date line changes at the first tick of the new day.
    clock.clock().setNow(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 58)));
    settle(1100);
    const QString lateDate = menu()->dateLine()->text();
    EXPECT_EQ(lateDate, date);
    const QString lateTime = menu()->timeLine()->text();
    settle(2100);
    EXPECT_NE(menu()->dateLine()->text(), lateDate);
    EXPECT_NE(menu()->timeLine()->text(), lateTime);

    // While the side menu is open the clock stands still.
    openSideMenu();
    const QString frozen = menu()->timeLine()->text();
    clock.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(8, 0)));
    settle(2100);
    EXPECT_EQ(menu()->timeLine()->text(), frozen);
    menu()->_closeMenu(true);
    EXPECT_NE(menu()->timeLine()->text(), frozen);

    tap(menu()->logoutButton());
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "pin"; }));
    EXPECT_FALSE(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).isValid());
    EXPECT_FALSE(menu()->isVisible());
}

// With no browser to open the page, the tap says so in the register's language, with the
// address to open elsewhere, and the message closes again.
TEST_F(OptionsApp, HelpWithoutABrowserShowsWhyAndTheAddress)
{
    signIn();
    OptionsMenu::setUrlOpener([this](const QUrl& url) {
        opened << url;
        return false;
    });
    openSideMenu();
    struct Case
    {
        const char* lang;
        QUrl page;
        const char* titleWord; // a word of the title in that language
    };
    const QList<Case> cases = {
        {"si", OptionsMenu::kHelpPageSi, "pomočjo"},
        {"en", OptionsMenu::kHelpPageSi, "Help"},
        {"pl", OptionsMenu::kHelpPagePl, "pomocy"},
    };
    for (const Case& c : cases) {
        GlobalStore::set(GlobalStore::LANG, c.lang);
        LangPack::_loadLangPack(c.lang);
        const qsizetype before = opened.size();
        tapEntry("help");
        ASSERT_EQ(opened.size(), before + 1) << c.lang;
        EXPECT_EQ(opened.last(), c.page) << c.lang;
        MsgDialog* msg = menu()->helpMsgDialog();
        ASSERT_TRUE(msg->_dialogOpened()) << c.lang;
        EXPECT_TRUE(msg->isVisible());
        EXPECT_TRUE(msg->titleField()->text().contains(c.titleWord))
            << c.lang << ": " << msg->titleField()->text().toStdString();
        EXPECT_TRUE(msg->textField()->text().contains(c.page.toString()))
            << c.lang << ": " << msg->textField()->text().toStdString();
        ASSERT_TRUE(msg->closeButton()->isVisible());
        shot(QStringLiteral("options_help_no_browser_") + c.lang);
        tap(msg->closeButton());
        settle(600);
        EXPECT_FALSE(msg->_dialogOpened()) << c.lang;
        EXPECT_TRUE(menu()->_menuOpened) << "the menu stays open";
    }

    // A browser that opens the page: no message.
    OptionsMenu::setUrlOpener([this](const QUrl& url) {
        opened << url;
        return true;
    });
    tapEntry("help");
    EXPECT_FALSE(menu()->helpMsgDialog()->_dialogOpened());
}

namespace {

// The visible parts of `root` that reach under `bar`: each item's scene rectangle, cut to the
// lists' viewports that clip it. The screen's background lies under everything and is left out.
QStringList coveredBy(const QGraphicsItem* root, const QRectF& bar)
{
    QStringList out;
    std::function<void(const QGraphicsItem*, QRectF)> walk = [&](const QGraphicsItem* item,
                                                                 QRectF clip) {
        if (!item->isVisible() || item->opacity() == 0) {
            return;
        }
        const QRectF own = item->sceneBoundingRect() & clip;
        if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape) {
            clip &= item->mapRectToScene(item->boundingRect());
        }
        const auto* d = dynamic_cast<const DisplayObject*>(item);
        const QString name = d && !d->name().isEmpty() ? d->name()
                             : d                       ? QString(d->metaObject()->className())
                                                       : QString("item");
        if (name != "bg_mc" && own.width() > 0.5 && own.height() > 0.5) {
            const QRectF under = own & bar;
            if (under.height() > 0.5 && under.width() > 0.5) {
                out << name + QString(" %1").arg(own.top());
            }
        }
        for (const QGraphicsItem* child : item->childItems()) {
            walk(child, clip);
        }
    };
    for (const QGraphicsItem* child : root->childItems()) {
        walk(child, QRectF(-1e6, -1e6, 2e6, 2e6));
    }
    return out;
}

} // namespace

TEST_F(SalesUnderMenu, TheTopBarCoversNothingOfTheSalesScreen)
{
    signIn();
    auto* sales = qobject_cast<ScreenInvoice*>(screenMain()->_screenInvoice);
    ASSERT_TRUE(sales);
    ASSERT_TRUE(pump([&] { return sales->artList() && !sales->artList()->_items().isEmpty(); }));
    settle(300);
    const DisplayObject* bar = menu()->childByName("top_bar_bg_mc");
    ASSERT_TRUE(bar && bar->isVisible());
    const QRectF barRect = bar->sceneBoundingRect();
    EXPECT_EQ(coveredBy(sales, barRect), QStringList()) << "tiles and tabs";
    const QRectF firstTile = sales->artList()->_items().first()->sceneBoundingRect();
    EXPECT_GE(firstTile.top(), barRect.bottom() - 0.5);
    shot("sales_under_top_bar");

    menu()->dispatchEvent(OptionsMenu::SEARCH_GO, {{"search_query", "kav"}});
    ASSERT_TRUE(pump([&] {
        return sales->artList() && !sales->artList()->_items().isEmpty() &&
               qobject_cast<ArtListSearchItem*>(sales->artList()->_items().first());
    }));
    settle(300);
    EXPECT_EQ(coveredBy(sales, barRect), QStringList()) << "search rows";
    shot("sales_under_top_bar_search");

    // The open-orders slide lies under the same bar: its heading, groups and positions.
    Settings::_writeLocalSettings("orders", "1");
    screenMain()->_switchSlide("orders");
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "orders"; }));
    settle(1200);
    const QGraphicsItem* orders = screenMain()->_screenOrdersList;
    ASSERT_TRUE(orders && orders->isVisible());
    EXPECT_EQ(coveredBy(orders, barRect), QStringList()) << "open orders";
    shot("sales_orders_under_top_bar");
}
