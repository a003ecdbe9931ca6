/*
 * Drives the Get-updates options screen by taps against the simulator and checks what it leaves in
 * the settings, the database and the overlay. A plain test covers the mapping from ticked rows to
 * types; the fixture tests sign in and open the screen from the side menu first. A run goes from
 * the ticks to the stored sync_force and sync_force_types, then to the overlay, and ends in a
 * logout with the list cleared or in a failure with the list kept. Settings and simulator faults
 * outlive a single pass, so the looping tests set them again for each case.
 */
#include "OptionsFixture.h"

#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "options/UpdateOptions.h"
#include "shell/CustomCheckBox.h"
#include "ui/TextField.h"

TEST(UpdateOptionsTypes, TickedRowsGiveTheSynchronisedListInItsOrder)
{
    struct Case
    {
        // A QSet has no order of its own, so the order of the expected types can come only from
        // syncTypesFor.
        QSet<QString> ticked;
        QStringList types;
    };
    // A row may stand for several types: invoices brings shifts, deposits and transactions with
    // it. Download all is never a type itself, so the four ticks of the partners case give only
    // three types.
    const QList<Case> cases = {
        {{"settings", "employees", "articles", "positions"},
         {"settings", "employees", "articles", "positions"}},
        {{"invoices"}, {"shifts", "deposits", "invoices", "transactions"}},
        // The delivery orders come first although their row stands below the invoices.
        {{"invoices", "delivery_orders"},
         {"delivery_orders", "shifts", "deposits", "invoices", "transactions"}},
        {{"partners", "partners_complete", "print_templates", "settings"},
         {"settings", "print_templates", "partners"}},
        // Download all on its own adds nothing.
        {{"partners_complete"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateOptions::syncTypesFor(c.ticked), c.types)
            << c.types.join('|').toStdString();
    }
    // The expected texts are English, so the language is loaded before pendingText is asked. A
    // count of 0 gives an empty text, not "(0 pending)".
    LangPack::_loadLangPack("en");
    EXPECT_EQ(UpdateOptions::pendingText(3), "(3 pending)");
    EXPECT_EQ(UpdateOptions::pendingText(0), "");
}

// The Get-updates screen in the real menu against the simulator, signed in as the manager.
class UpdateOptionsTest : public OptionsApp
{
protected:
    void SetUp() override
    {
        OptionsApp::SetUp();
        signIn();
        // A fatal assertion leaves only the function it stands in, so a failure in the two calls
        // above has to be asked for here. Without the return the test would go on to tap through a
        // menu with nobody signed in.
        if (HasFatalFailure()) {
            return;
        }
        openSideMenu();
        tapEntry("update");
        ASSERT_TRUE(screen()->isOpen());
    }

    // Looked up in the menu at each call and not kept. The cast gives null for an object of
    // another class and the callers use the result directly, so this is for use while the menu
    // exists.
    UpdateOptions* screen() const
    {
        return qobject_cast<UpdateOptions*>(menu()->subScreen("update"));
    }
    // Closes and opens the screen so that rows and ticks follow settings written since the last
    // opening. It also brings back the opening ticks, which gives each case of a loop the same
    // starting selection.
    void reopen()
    {
        screen()->_hide(true);
        screen()->_show();
        settle(600);
    }
    QStringList shownRows() const
    {
        QStringList out;
        for (const QString& row : UpdateOptions::kRows) {
            // isVisibleTo asks whether the row would show if the screen itself did, so the answer
            // is about the row's own state. The result keeps the order of kRows.
            if (screen()->box(row)->isVisibleTo(screen())) {
                out << row;
            }
        }
        return out;
    }
    QStringList tickedRows() const
    {
        QStringList out;
        // partners_complete is not part of kRows, so it is added here and comes last in the
        // expected lists. Ticks are read whether or not the row is shown.
        for (const QString& row : UpdateOptions::kRows + QStringList{"partners_complete"}) {
            if (screen()->box(row)->_checked()) {
                out << row;
            }
        }
        return out;
    }
    Preload* overlay() const { return main->preload(); }
    // Taps OK and waits until the overlay is up and the run has been asked for.
    void update()
    {
        tap(screen()->okButton());
        // Any phase but Opening ends the wait; tests that need Running or WaitingForOther check
        // for it themselves right after the call.
        ASSERT_TRUE(pump([&] { return screen()->phase() != UpdateOptions::Phase::Opening; }));
        EXPECT_TRUE(overlay()->_screenOpened());
    }
    // Both halves are needed: a wait on this ends only when the user is cleared and the PIN entry
    // is up as well.
    bool loggedOut() const { return user().isEmpty() && pinShown(); }
    // The fallback text keeps a missing key from passing for an expected value such as "0". Where
    // an empty sync_force_types is expected, the tests call Settings::text without it.
    QString setting(const QString& key) const { return Settings::text(key, "<none>"); }
    int count(const QString& table)
    {
        // The alias n is the key under which the count is found in the row's map. A result without
        // rows also reads as 0, since each conversion of a missing value gives an empty one.
        return dbRows("SELECT COUNT(*) n FROM " + table).value(0).toMap().value("n").toInt();
    }
    // Buttons of the overlay as "retry", "cancel", "update".
    QStringList overlayButtons() const
    {
        // The order is fixed here, so expected lists name retry before cancel wherever the overlay
        // places them.
        QStringList out;
        if (overlay()->retryButton()->isVisible()) {
            out << "retry";
        }
        if (overlay()->cancelButton()->isVisible()) {
            out << "cancel";
        }
        if (overlay()->updateButton()->isVisible()) {
            out << "update";
        }
        return out;
    }
};

TEST_F(UpdateOptionsTest, RowsTicksAndPendingCountsFollowTheSettings)
{
    struct Case
    {
        const char* name;
        const char* positions;
        const char* partners;
        const char* deliveryOrders;
        QStringList shown;
        QStringList ticked;
    };
    const QList<Case> cases = {
        {"all on",
         "1",
         "1",
         "1",
         {"settings", "employees", "articles", "positions", "print_templates", "partners",
          "invoices", "delivery_orders"},
         {"settings", "employees", "articles", "positions"}},
        {"all off",
         "0",
         "0",
         "0",
         {"settings", "employees", "articles", "print_templates", "invoices"},
         {"settings", "employees", "articles"}},
        // Positions only at "1"; partners and delivery orders at any non-zero number.
        {"odd values",
         "2",
         "2",
         "3",
         {"settings", "employees", "articles", "print_templates", "partners", "invoices",
          "delivery_orders"},
         {"settings", "employees", "articles"}},
    };
    // Three invoices with synced 0 and one with synced 1 must give "(3 pending)": number 950 is
    // there to show that sent documents are left out. Both delivery orders are unsent and give "(2
    // pending)".
    QVariantList unsent;
    for (int n = 1; n <= 3; ++n) {
        unsent << QVariantMap{{"doc_number", 900 + n}, {"synced", 0}};
    }
    insertRows("invoices", unsent);
    insertRows("invoices", {QVariantMap{{"doc_number", 950}, {"synced", 1}}});
    insertRows("delivery_orders", {QVariantMap{{"doc_number", 1}, {"synced", 0}},
                                   QVariantMap{{"doc_number", 2}, {"synced", 0}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::_writeLocalSettings("positions", c.positions);
        Settings::_writeLocalSettings("partners", c.partners);
        Settings::_writeLocalSettings("delivery_orders", c.deliveryOrders);
        // Ticks of an earlier opening do not survive it.
        screen()->box("print_templates")->_check();
        screen()->box("partners_complete")->_check();
        reopen();
        EXPECT_EQ(shownRows(), c.shown);
        EXPECT_EQ(tickedRows(), c.ticked);
        // Download all has no place in kRows and no setting of its own; it has to appear and
        // vanish together with the partners row.
        EXPECT_EQ(screen()->box("partners_complete")->isVisibleTo(screen()),
                  c.shown.contains("partners"));
        // Hidden rows must leave no gap, so y moves on only for shown ones. In "all off" the
        // invoices are the fifth shown row, at kFirstRowY + 4 * kRowStep, and the buttons stand at
        // kFirstRowY + 5 * kRowStep + kButtonsGap.
        qreal y = UpdateOptions::kFirstRowY;
        for (const QString& row : c.shown) {
            EXPECT_EQ(screen()->box(row)->y(), y) << row.toStdString();
            y += UpdateOptions::kRowStep;
        }
        EXPECT_EQ(screen()->okButton()->y(), y + UpdateOptions::kButtonsGap);
        EXPECT_EQ(screen()->cancelButton()->y(), y + UpdateOptions::kButtonsGap);
        // The counts may arrive after the screen is up, hence the wait. The delivery orders are
        // waited for only when their row is shown, because otherwise their field stays empty and
        // the wait could not succeed.
        EXPECT_TRUE(pump([&] {
            return !screen()->pendingField("invoices")->text().isEmpty() &&
                   (!c.shown.contains("delivery_orders") ||
                    !screen()->pendingField("delivery_orders")->text().isEmpty());
        }));
        EXPECT_EQ(screen()->pendingField("invoices")->text(), "(3 pending)");
        EXPECT_EQ(screen()->pendingField("delivery_orders")->text(),
                  c.shown.contains("delivery_orders") ? "(2 pending)" : "");
        // The QString makes this a comparison of text; two plain char pointers would be compared
        // by address.
        if (QString(c.name) == "all on") {
            shot("options_update");
        }
    }
    EXPECT_EQ(screen()->titleField()->text(), "Get updates");
    EXPECT_EQ(screen()->okButton()->label(), "Update");

    // Nothing ticked: OK opens no overlay.
    for (const QString& row : UpdateOptions::kRows) {
        screen()->box(row)->_uncheck();
    }
    tap(screen()->okButton());
    // There is no event to wait for when nothing should happen, so an overlay opened by mistake is
    // given time to appear before its absence is checked.
    settle(600);
    EXPECT_FALSE(overlay()->_screenOpened());
    EXPECT_EQ(screen()->phase(), UpdateOptions::Phase::Idle);

    // Cancel closes the screen through its own _hide.
    tap(screen()->cancelButton());
    settle(600);
    EXPECT_FALSE(screen()->_opened);
    EXPECT_TRUE(menu()->_optionSubScreenCurrent.isEmpty());
}

TEST_F(UpdateOptionsTest, ManualUpdatePullsIntoTheDatabaseAndLogsOut)
{
    Settings::_writeLocalSettings("positions", "1");
    Settings::_writeLocalSettings("partners", "1");
    reopen();
    // Rows left from an earlier synchronisation would make the final counts prove nothing. With
    // both tables emptied, the 41 articles and 5 partners can only have come from this run.
    dbRows("DELETE FROM articles");
    dbRows("DELETE FROM partners");
    ASSERT_EQ(count("articles"), 0);
    // Without Download all the pull would fetch only what changed since then.
    Settings::_writeLocalSettings("last_sync_partners", "2999-01-01 00:00:00");
    // An old date, so that today's date at the end shows that the run wrote it.
    Settings::_writeLocalSettings("sync_last_date", "2000-01-01");
    tap(screen()->box("partners"));
    tap(screen()->box("partners_complete"));
    EXPECT_EQ(tickedRows(), (QStringList{"settings", "employees", "articles", "positions",
                                         "partners", "partners_complete"}));
    EventRecorder begins(Sync::dispatcher(), {"syncBegin"});
    QString forcedWhileRunning;
    // The list is cleared again by the time the user is logged out, so it is read from inside the
    // event. This also shows that it is stored before the run begins.
    Sync::addEventListener("syncBegin", this, [&](const CustomEvent&) {
        forcedWhileRunning = setting("sync_force") + " " + setting("sync_force_types");
    });
    update();
    // Six ticks give five types: Download all changes how the partners are fetched and is no type
    // of its own.
    EXPECT_EQ(screen()->_syncTypes,
              (QStringList{"settings", "employees", "articles", "positions", "partners"}));
    ASSERT_TRUE(pump([&] { return loggedOut(); }, 60000));
    // The listener refers to a local variable of this test, so it has to be removed before the
    // test returns.
    Sync::removeAllListeners(this);
    EXPECT_EQ(forcedWhileRunning, "1 settings|employees|articles|positions|partners");
    EXPECT_EQ(begins.count("syncBegin"), 1);
    EXPECT_EQ(count("articles"), 41);
    EXPECT_EQ(count("partners"), 5);
    EXPECT_EQ(setting("sync_force"), "0");
    EXPECT_EQ(Settings::text("sync_force_types"), "");
    // The first ten characters are the date without the time, the same form as the "2000-01-01"
    // written above.
    EXPECT_EQ(setting("sync_last_date"), FormatHelper::_getNow(false).left(10));
    EXPECT_FALSE(overlay()->_screenOpened());
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(screen()->phase(), UpdateOptions::Phase::Idle);
}

TEST_F(UpdateOptionsTest, TheForcedListFollowsTheTicks)
{
    struct Case
    {
        const char* name;
        // A tap toggles the row. In "invoices only" the first four taps take off the opening ticks
        // and the fifth sets the invoices, which leaves that row alone.
        QStringList tap;  // from the opening ticks
        QString forced;   // stored before the run; empty: no run at all
        bool allPartners; // last_sync_partners zeroed
    };
    // The order of the taps must not matter: partners is tapped before print_templates, yet the
    // stored list has print_templates first.
    const QList<Case> cases = {
        {"opening ticks", {}, "settings|employees|articles|positions", false},
        {"invoices only",
         {"settings", "employees", "articles", "positions", "invoices"},
         "shifts|deposits|invoices|transactions",
         false},
        {"invoices and delivery orders",
         {"settings", "employees", "articles", "positions", "delivery_orders", "invoices"},
         "delivery_orders|shifts|deposits|invoices|transactions",
         false},
        {"partners with download all",
         {"settings", "employees", "articles", "positions", "partners_complete", "partners",
          "print_templates"},
         "print_templates|partners",
         true},
        {"download all alone",
         {"settings", "employees", "articles", "positions", "partners_complete"},
         "",
         false},
    };
    Settings::_writeLocalSettings("positions", "1");
    Settings::_writeLocalSettings("partners", "1");
    Settings::_writeLocalSettings("delivery_orders", "1");
    // Every run stops at the connection check, so each case ends at once on the overlay.
    sim->fault("check_connection", "drop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        // A failed run leaves sync_force at 1 and its list in place. Without this reset the last
        // case, which must start no run, would find the values of the case before it.
        Settings::_writeLocalSettings("sync_force", "0");
        Settings::_writeLocalSettings("sync_force_types", "");
        Settings::_writeLocalSettings("last_sync_partners", "2026-01-01 10:00:00");
        for (const QString& row : c.tap) {
            tap(screen()->box(row));
        }
        // The update() helper is not used here, since it insists on an open overlay and the case
        // with an empty list must not open one.
        tap(screen()->okButton());
        settle(600);
        // The date is zeroed only when partners is ticked along with Download all. In "download
        // all alone" it keeps the value written above.
        EXPECT_EQ(setting("last_sync_partners"),
                  c.allPartners ? "0000-00-00 00:00:00" : "2026-01-01 10:00:00");
        if (c.forced.isEmpty()) {
            EXPECT_FALSE(overlay()->_screenOpened());
            EXPECT_EQ(setting("sync_force"), "0");
            continue;
        }
        EXPECT_EQ(setting("sync_force"), "1");
        EXPECT_EQ(setting("sync_force_types"), c.forced);
        ASSERT_TRUE(pump([&] { return overlayHasButtons(); }, 60000));
        tap(overlay()->cancelButton());
        // Waits until the overlay is really gone, so that the next case does not begin under it.
        ASSERT_TRUE(pump([&] { return !overlay()->isVisible(); }));
    }
    // The dropped connection was set without a count and would go on failing requests until it is
    // cleared.
    sim->admin("/admin/faults/clear");
}

TEST_F(UpdateOptionsTest, FailuresOfferTheirWayOnAndKeepTheForcedList)
{
    struct Case
    {
        const char* name;
        QString action;
        QString fault;
        QString param;
        // Decides whether Cancel is offered: the same dropped connection gives Retry and Cancel
        // with a date stored here, but Retry alone with none.
        QString lastSyncDate;
        QStringList buttons;
        QString lastText;
    };
    const QList<Case> cases = {
        {"no connection, synchronised before",
         "check_connection",
         "drop",
         "",
         "2026-01-02",
         {"retry", "cancel"},
         "An error occurred during connection! Check for internet connectivity..."},
        // A failed request offers Retry and Cancel as a missing financial year does.
        {"request failed",
         "get_employees",
         "not_json",
         "",
         "2026-01-02",
         {"retry", "cancel"},
         "Something went wrong. Sync failed!"},
        {"no financial year",
         "get_settings",
         "fyear0",
         "",
         "2026-01-02",
         {"retry", "cancel"},
         "Financial year missing!"},
        {"newer version",
         "get_settings",
         "new_version",
         "2.0",
         "2026-01-02",
         {"update"},
         "There is new app version available. Please update!"},
        // Last: its Retry goes through and logs out.
        {"no connection, never synchronised",
         "check_connection",
         "drop",
         "",
         "",
         {"retry"},
         "An error occurred during connection! Check for internet connectivity..."},
    };
    Settings::_writeLocalSettings("partners", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh opening the ticks of the case before would still stand, and the two taps
        // below would take them off.
        reopen();
        tap(screen()->box("partners"));
        tap(screen()->box("partners_complete"));
        // Written after the taps, so the zeros expected further down can only have been put there
        // by OK and not by ticking the row.
        Settings::_writeLocalSettings("last_sync_partners", "2026-01-01 10:00:00");
        Settings::_writeLocalSettings("sync_last_date", c.lastSyncDate);
        sim->fault(c.action, c.fault, c.param);
        update();
        ASSERT_TRUE(pump([&] { return overlayHasButtons(); }, 60000));
        EXPECT_EQ(overlayButtons(), c.buttons);
        EXPECT_EQ(overlay()->firstLine()->text(), c.lastText);
        EXPECT_EQ(setting("sync_force"), "1");
        // This test does not write the positions setting, so the place of positions in the list
        // rests on the value the fixture starts with being "1".
        EXPECT_EQ(setting("sync_force_types"), "settings|employees|articles|positions|partners");
        EXPECT_EQ(setting("last_sync_partners"), "0000-00-00 00:00:00");
        // Cleared before a button is tapped: the Retry of the last case has to get through, and
        // the next case must meet only its own fault.
        sim->admin("/admin/faults/clear");
        if (c.buttons.contains("cancel")) {
            // check_connection and get_settings each occur in two cases, but only one of each
            // offers Cancel, so the picture names stay distinct.
            shot(QStringLiteral("options_update_error_%1").arg(c.action));
            tap(overlay()->cancelButton());
            ASSERT_TRUE(pump([&] { return !overlay()->isVisible(); }));
            EXPECT_EQ(screen()->phase(), UpdateOptions::Phase::Idle);
        } else if (c.buttons == QStringList{"update"}) {
            // No way on from the screen: the overlay stays until the application ends.
            settle(600);
            EXPECT_TRUE(overlay()->_screenOpened());
            EXPECT_EQ(screen()->phase(), UpdateOptions::Phase::Idle);
            // This case offers no Cancel, so the test closes the overlay itself to let the next
            // case start.
            overlay()->_screenHide();
            ASSERT_TRUE(pump([&] { return !overlay()->isVisible(); }));
        } else {
            // Retry alone: the next run goes through.
            tap(overlay()->retryButton());
            ASSERT_TRUE(pump([&] { return loggedOut(); }, 60000));
            EXPECT_EQ(setting("sync_force"), "0");
            // After the logout there is no user, so the checks below do not apply.
            return;
        }
        // The screen is there again with its ticks; the list waits for the next start.
        EXPECT_TRUE(screen()->isVisible());
        EXPECT_FALSE(user().isEmpty());
        EXPECT_TRUE(screen()->box("partners")->_checked());
        EXPECT_EQ(setting("sync_force"), "1");
        EXPECT_EQ(setting("last_sync_partners"), "0000-00-00 00:00:00");
    }
}

TEST_F(UpdateOptionsTest, RetryAfterAFailedRequestRunsTheListAgain)
{
    // The last argument limits the fault to one request: the first get_articles fails and the one
    // after Retry is answered. These are the two requests added to articlesBefore at the end.
    sim->fault("get_articles", "not_json", "", 1);
    const int articlesBefore = sim->actions().count("get_articles");
    update();
    ASSERT_TRUE(pump([&] { return overlayHasButtons(); }, 60000));
    EXPECT_EQ(overlayButtons(), (QStringList{"retry", "cancel"}));
    EXPECT_FALSE(user().isEmpty());
    tap(overlay()->retryButton());
    // Checked right after the tap and without a pump, so the buttons have to go when the new run
    // starts, not when it ends.
    EXPECT_FALSE(overlayHasButtons());
    ASSERT_TRUE(pump([&] { return loggedOut(); }, 60000));
    EXPECT_EQ(sim->actions().count("get_articles"), articlesBefore + 2);
    EXPECT_EQ(setting("sync_force"), "0");
    EXPECT_EQ(Settings::text("sync_force_types"), "");
}

TEST_F(UpdateOptionsTest, RefusedSignInOpensTheActivationScreen)
{
    sim->fault("get_employees", "refuse");
    update();
    ASSERT_TRUE(pump([&] { return screenActivate() != nullptr; }, 60000));
    // The menu has been taken out of the store by now, so screen() is not used after the wait. The
    // forced list stays, as after the other failures.
    EXPECT_EQ(GlobalStore::object(GlobalStore::OPTIONS_MENU), nullptr);
    EXPECT_EQ(setting("sync_force"), "1");
    sim->admin("/admin/faults/clear");
}

TEST_F(UpdateOptionsTest, WaitsForARunInProgressThenRunsItsOwn)
{
    // A background run (as the shift dialog starts one) held up at the back office.
    sim->fault("get_articles", "delay", "3000", 1);
    // Set up before the background run starts, so that its syncBegin is recorded too.
    EventRecorder runs(Sync::dispatcher(), {"syncBegin", "syncComplete", "syncAlreadyRunning"});
    const int background = Sync::_exec({"articles"});
    ASSERT_GT(background, 0);
    int ownRun = 0;
    bool loggedInAtOwnStart = false;
    // Each syncBegin overwrites ownRun, so in the end it holds the number of the last run. The
    // login is noted inside the event, because after the run the user is logged out in any case;
    // it shows that the background run's end logged nobody out.
    Sync::addEventListener("syncBegin", this, [&](const CustomEvent& e) {
        ownRun = e.params().value("run").toInt();
        loggedInAtOwnStart = !user().isEmpty() && overlay()->_screenOpened();
    });
    update();
    EXPECT_EQ(screen()->phase(), UpdateOptions::Phase::WaitingForOther);
    EXPECT_EQ(runs.count("syncAlreadyRunning"), 1);
    ASSERT_TRUE(pump([&] { return loggedOut(); }, 60000));
    Sync::removeAllListeners(this);

    EXPECT_TRUE(loggedInAtOwnStart);
    ASSERT_GT(ownRun, background);
    QStringList order;
    for (const CustomEvent& e : runs.events()) {
        order << e.type() + " " + QString::number(e.params().value("run").toInt());
    }
    const QString b = QString::number(background);
    const QString o = QString::number(ownRun);
    // The own run may begin only once the background one is complete. With numbers 7 and 8 the
    // order is begin 7, already running, complete 7, begin 8, complete 8. The 0 is also what toInt
    // gives for an event that carries no run number.
    EXPECT_EQ(order, (QStringList{"syncBegin " + b, "syncAlreadyRunning 0", "syncComplete " + b,
                                  "syncBegin " + o, "syncComplete " + o}));
    EXPECT_EQ(setting("sync_force"), "0");
}

TEST_F(UpdateOptionsTest, AnotherRunsEndIsNotTakenForItsOwn)
{
    // The delay keeps the own run open long enough for the foreign events to arrive in the middle
    // of it.
    sim->fault("get_employees", "delay", "3000", 1);
    update();
    ASSERT_EQ(screen()->phase(), UpdateOptions::Phase::Running);
    // The run number is what tells the screen's own events from those of others, so a valid one is
    // needed before the foreign events are sent.
    const int own = screen()->run();
    ASSERT_GT(own, 0);
    // An empty list is answered at once under a number of its own, beside the run.
    const int other = Sync::_exec({});
    EXPECT_NE(other, own);
    // And a foreign failure that names another run.
    Sync::dispatchEvent(CustomEvent("syncError", {{"error", 1}, {"run", own + 100}}));
    // Gives a wrong reaction time to show while the delayed request still holds the own run.
    settle(300);
    EXPECT_EQ(screen()->phase(), UpdateOptions::Phase::Running);
    EXPECT_FALSE(user().isEmpty());
    EXPECT_FALSE(overlayHasButtons());
    EXPECT_EQ(setting("sync_force"), "1");
    // The own end must still be accepted after the foreign events were ignored.
    ASSERT_TRUE(pump([&] { return loggedOut(); }, 60000));
    EXPECT_EQ(setting("sync_force"), "0");
}
