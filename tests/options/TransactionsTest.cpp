/*
 * Tests the list of payment transactions and the dialog that voids one of them. The shared class
 * seeds rows straight into the database, opens the screen from the side menu and reads the list
 * back as reference ids. Void cases then go from a row's button through the reason and the start
 * to an outcome: approved, declined, unreachable or failed on the server. Each outcome is checked
 * on the dialog and, where it matters, in the stored rows. Settings and seed rows have to be in
 * place before the screen opens, because opening is what loads the list.
 */
#include "OptionsFixture.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/Transactions/TransactionList.h"
#include "options/Transactions/TransactionListItem.h"
#include "options/Transactions/TransactionVoidDialog.h"
#include "options/TransactionsOptions.h"
#include "peripherals/PaymentTerminalSim.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"

#include "support/ClosedPort.h"

#include <QGraphicsTextItem>

class TransactionsApp : public OptionsApp
{
protected:
    // A card payment "AB-1" and its void, a card payment "xab'9" without card name (the
    // terminal's number 000042), a mobile payment "MON-7", and one of 2025.
    void seed()
    {
        // Rows 1 and 2 share a reference, which is what ties the void (status 2, negative amount)
        // to its payment. The doubled quote in row 3 is SQL for the single one in xab'9.
        dbRows("INSERT INTO payment_transactions (id, type, reference_id, price_total, status, "
               "transaction_datetime) VALUES "
               "(1, 'bankart_terminal', 'AB-1', 12.5, 1, '2026-03-14 08:00:00'),"
               "(2, 'bankart_terminal', 'AB-1', -12.5, 2, '2026-03-14 09:00:00'),"
               "(3, 'bankart_terminal', 'xab''9', 7.25, 1, '2026-03-14 10:00:00'),"
               "(4, 'monetaAPI', 'MON-7', 3, 1, '2026-03-13 10:00:00'),"
               "(5, 'bankart_terminal', 'OLD', 1, 1, '2025-11-02 10:00:00')");
        // Row 3 has an empty company name on purpose, to reach the fallback text in the list; rows
        // 4 and 5 get no card details.
        dbRows("INSERT INTO payment_transactions_bankart (payment_trans_id, company_name, "
               "trans_number) VALUES (1, 'MASTERCARD', '000017'), (2, 'MASTERCARD', '000018'), "
               "(3, '', '000042')");
    }
    TransactionsOptions* screen()
    {
        return qobject_cast<TransactionsOptions*>(menu()->subScreen("transactions"));
    }
    TransactionVoidDialog* dialog() { return screen()->voidDialog(); }
    void openTransactions()
    {
        Settings::_writeLocalSettings("payment_bankart", "1");
        menu()->_show();
        openSideMenu();
        // Tapping the open screen's entry closes it; every opening here starts afresh.
        if (menu()->_optionSubScreenCurrent == "transactions") {
            tapEntry("transactions");
            openSideMenu();
        }
        if (menu()->_optionSubScreenCurrent != "transactions") {
            tapEntry("transactions");
        }
        // Open and loaded are separate states; references() read before loading ends could return
        // an old or partial list.
        ASSERT_TRUE(pump([&] { return screen()->isOpen() && !screen()->isLoading(); }));
        settle(100);
    }
    // Gives the references from top to bottom as listed, or an empty list while there is no list
    // object, so callers can compare order and emptiness alike.
    QStringList references()
    {
        QStringList out;
        if (screen()->list()) {
            for (ScrollListItem* i : screen()->list()->_items()) {
                out << static_cast<TransactionListItem*>(i)->row().reference_id;
            }
        }
        return out;
    }
    // Takes the position in the list, not the database id: after seed() item(0) is row 3, the
    // newest. A position past the end gives null, so callers must stay within the list.
    TransactionListItem* item(int i)
    {
        return static_cast<TransactionListItem*>(screen()->list()->_items().value(i));
    }
    void search(const QString& text)
    {
        CustomLoginInput* f = screen()->searchField();
        f->_setInputValue(text);
        // Filling the field from code involves no key press, so the event is sent by hand to set
        // off the search.
        f->inputField()->dispatchEvent("keyUp", {});
        // The pause comes before the wait because isLoading() may still be false until the search
        // has begun, and the wait would then end at once.
        settle(400);
        ASSERT_TRUE(pump([&] { return !screen()->isLoading(); }));
    }
    // Changes one entry in a copy of the user's data and stores the whole map again, so the other
    // entries survive.
    void setManager(int manager)
    {
        QVariantMap u = user();
        u["manager"] = manager;
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA, u);
    }
    // Opens the void dialog on row `i` and types the reason.
    void openVoid(int i, const QString& reason)
    {
        tap(item(i)->voidButton());
        ASSERT_TRUE(pump([&] { return dialog()->_dialogOpened(); }));
        // Lets the dialog finish opening before the reason is filled in and buttons are tapped.
        settle(600);
        dialog()->reasonInput()->_setInputValue(reason);
    }
    bool blocked() const
    {
        // No registered overlay counts as not blocked.
        auto* b = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
        return b && b->isVisible();
    }
};

TEST_F(TransactionsApp, ListsKindsVoidStateSearchAndRights)
{
    signIn();
    seed();
    // With "0" the payment of 2025 is listed too, so this value acts as no time limit.
    Settings::_writeLocalSettings("history_limit", "0");
    openTransactions();
    EXPECT_EQ(screen()->countField()->text(), "Transactions count: 5");
    // Newest first by transaction time: of the two AB-1 entries the upper is the void of 09:00 and
    // the lower the payment of 08:00.
    EXPECT_EQ(references(), (QStringList{"xab'9", "AB-1", "AB-1", "MON-7", "OLD"}));
    shot("options_transactions");

    // The empty company name falls back to the general card text, while the next row shows its
    // stored name.
    EXPECT_EQ(item(0)->kindField()->text(), "Pay. Card");
    EXPECT_EQ(item(1)->kindField()->text(), "MASTERCARD");
    EXPECT_EQ(item(3)->kindField()->text(), "Moneta");
    // The void row and the payment it voided: Void disabled; the others active.
    EXPECT_EQ(item(1)->row().status, 2);
    EXPECT_TRUE(item(1)->voidButton()->_disabled());
    // seed() stores no such mark; it is worked out from the void row with the same reference.
    EXPECT_EQ(item(2)->row().voided, 1);
    EXPECT_TRUE(item(2)->voidButton()->_disabled());
    EXPECT_FALSE(item(0)->voidButton()->_disabled());
    EXPECT_FALSE(item(3)->voidButton()->_disabled());
    // The tap on a disabled button must be stopped at the button: neither the list's event nor the
    // dialog may follow.
    EventRecorder taps(screen()->list()->events(), {"buttonTapped"});
    tap(item(2)->voidButton());
    EXPECT_EQ(taps.count("buttonTapped"), 0);
    EXPECT_FALSE(dialog()->_dialogOpened());

    struct Case
    {
        const char* typed;
        QStringList found;
    };
    // "ab" finds both "xab'9" and "AB-1", so the search ignores case and matches inside the
    // reference. Quotes are matched as plain characters, which is why the third text finds
    // nothing, and an empty text brings the full list back.
    const QList<Case> cases = {
        {"ab", {"xab'9", "AB-1", "AB-1"}},
        {"b'", {"xab'9"}},
        {"x' OR '1'='1", {}},
        {"", {"xab'9", "AB-1", "AB-1", "MON-7", "OLD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        search(c.typed);
        EXPECT_EQ(references(), c.found);
        EXPECT_EQ(screen()->emptyField()->isVisible(), c.found.isEmpty());
    }

    // A window of one day leaves out the rows of 2025; a non-manager has every Void disabled.
    Settings::_writeLocalSettings("history_limit", "1");
    setManager(0);
    // The screen is already open, so this closes and reopens it, and the new limit and rights take
    // effect.
    openTransactions();
    EXPECT_FALSE(references().contains("OLD"));
    for (int i = 0; i < references().size(); ++i) {
        EXPECT_TRUE(item(i)->voidButton()->_disabled()) << i;
    }
}

// The count and the list have different limits: the count covers all stored rows, the list stops
// at 50.
TEST_F(TransactionsApp, SixtyRowsCountAllListFifty)
{
    signIn();
    Settings::_writeLocalSettings("history_limit", "0");
    QVariantList rows;
    for (int i = 1; i <= 60; ++i) {
        // Number and minute are padded to two digits, so the times run from 10:00 for R01 to 10:59
        // for R60 and sort in the same order as the numbers. The fifty newest are therefore R60
        // down to R11.
        rows << QVariantMap{
            {"type", "monetaAPI"},
            {"reference_id", QString("R%1").arg(i, 2, 10, QChar('0'))},
            {"price_total", 1},
            {"status", 1},
            {"transaction_datetime", QString("2026-03-14 10:%1:00").arg(i - 1, 2, 10, QChar('0'))}};
    }
    insertRows("payment_transactions", rows);
    openTransactions();
    EXPECT_EQ(screen()->countField()->text(), "Transactions count: 60");
    ASSERT_EQ(references().size(), 50);
    EXPECT_EQ(references().first(), "R60");
    EXPECT_EQ(references().last(), "R11");
}

// The full successful path: the terminal approves, the dialog closes by itself, one void row is
// stored and the list loads again.
TEST_F(TransactionsApp, CardVoidApprovedByTheTerminalReloadsTheList)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    PaymentTerminalSim terminal;
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    // Called once the simulator runs and before the void starts, so the request goes to it.
    terminal.pointRegisterAtIt();
    openTransactions();
    // Taken before the void, so that a higher number later proves a reload and not merely a list
    // that was already there.
    const int runs = screen()->listRuns();
    openVoid(0, "wrong card");
    EXPECT_EQ(dialog()->referenceField()->text(), "xab'9");
    EXPECT_EQ(dialog()->kindField()->text(), "Type: Pay. Card");
    shot("options_transaction_void_info");
    tap(dialog()->voidButton());
    EXPECT_EQ(dialog()->currentSlide(), TransactionVoidDialog::STATUS_BANKART);
    // The closed dialog and the finished void are both awaited; only then is the overlay expected
    // to be gone.
    ASSERT_TRUE(pump([&] { return !dialog()->_dialogOpened() && !dialog()->voidRunning(); }));
    EXPECT_FALSE(blocked());
    ASSERT_TRUE(terminal.waitForOutput("void"));
    ASSERT_TRUE(pump([&] { return screen()->listRuns() > runs && !screen()->isLoading(); }));
    // seed() uses ids 1 to 5 and already holds a void row, so id > 5 leaves just what this void
    // added.
    const QVariantList stored =
        dbRows("SELECT price_total, note FROM payment_transactions WHERE status = 2 AND id > 5");
    ASSERT_EQ(stored.size(), 1);
    // The stored amount is the payment's 7.25 with its sign turned.
    EXPECT_DOUBLE_EQ(stored[0].toMap()["price_total"].toDouble(), -7.25);
    EXPECT_EQ(stored[0].toMap()["note"].toString(), "wrong card");
    EXPECT_EQ(references().size(), 6);
    EXPECT_EQ(screen()->countField()->text(), "Transactions count: 6") << "counted again";
}

// Three ways a void does not go through: no terminal set up, the manager right withdrawn while the
// dialog is open, and the screen closed before the delayed start. After the first, the dialog must
// still hold the typed reason.
TEST_F(TransactionsApp, NoTerminalRightsAndHidingDropThePendingVoid)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, "noterminal");
    openTransactions();
    openVoid(0, "reason kept");
    tap(dialog()->voidButton());
    ASSERT_TRUE(
        pump([&] { return dialog()->currentSlide() == TransactionVoidDialog::ERROR_BANKART; }));
    settle(600);
    EXPECT_EQ(dialog()->errorTitleField()->text(), "POS transaction error");
    EXPECT_FALSE(blocked());
    shot("options_transaction_void_error_bankart");
    tap(dialog()->errorBackButton());
    EXPECT_EQ(dialog()->currentSlide(), TransactionVoidDialog::INFO);
    EXPECT_EQ(dialog()->reasonInput()->_getInputValue(), "reason kept");

    // The right is gone by the time Void is tapped: nothing starts.
    setManager(0);
    tap(dialog()->voidButton());
    // The right is looked at again when Void is tapped, not only when the list disabled its
    // buttons; the dialog stays where it was and nothing is scheduled.
    EXPECT_EQ(dialog()->currentSlide(), TransactionVoidDialog::INFO);
    EXPECT_FALSE(dialog()->cardVoidPending());
    // Gives the right back, since the next part needs a void that really gets scheduled.
    setManager(1);

    // Closing the screen during the 0.3 s before the start: the void never runs.
    tap(dialog()->voidButton());
    EXPECT_TRUE(dialog()->cardVoidPending());
    screen()->_hide();
    // Hiding the screen must cancel the scheduled start at once, not just close the dialog.
    EXPECT_FALSE(dialog()->cardVoidPending());
    // Longer than the 0.3 s delay, so a start that had not been cancelled would have shown itself
    // by now.
    settle(600);
    EXPECT_FALSE(dialog()->voidRunning());
    EXPECT_FALSE(dialog()->_dialogOpened());
}

TEST_F(TransactionsApp, MobileVoidFailureShowsTheGeneralText)
{
    signIn();
    // Tells the simulated server to drop the moneta.void request; it has to be set before Void is
    // tapped.
    sim->admin("/admin/fault?action=moneta.void&fault=drop");
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    openTransactions();
    // Position 3 is MON-7, the only mobile payment among the seeded rows, so the void goes to the
    // server and not to the terminal.
    openVoid(3, "double");
    tap(dialog()->voidButton());
    ASSERT_TRUE(
        pump([&] { return dialog()->currentSlide() == TransactionVoidDialog::ERROR_MONETA; }));
    settle(600);
    EXPECT_EQ(dialog()->errorTitleField()->text(), "Moneta error");
    EXPECT_EQ(dialog()->errorField()->text(), "There was an error on Moneta server...");
    EXPECT_FALSE(blocked());
    shot("options_transaction_void_error_moneta");
    tap(dialog()->errorBackButton());
    EXPECT_EQ(dialog()->reasonInput()->_getInputValue(), "double");
    // The one row is the void from seed(); the failed attempt must add none.
    EXPECT_EQ(dbRows("SELECT id FROM payment_transactions WHERE status = 2").size(), 1);
}

TEST_F(TransactionsApp, AnUnreachableTerminalShowsItsReasonsAsLinesInEveryLanguage)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    // A port nobody listens on: the terminal cannot be reached.
    const quint16 closedPort = closedLoopbackPort();
    // A real port number is needed here for the connection to be refused.
    ASSERT_NE(closedPort, 0);
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, "LAN");
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_address, "127.0.0.1");
    Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_port, QString::number(closedPort));
    openTransactions();
    for (const char* lang : {"si", "en", "pl"}) {
        // The language changes while the screen stays open, so the error text has to be looked up
        // when the failure happens.
        LangPack::_loadLangPack(lang);
        // Guards the test itself: without a "<br>" in the language text, finding no "<" in the
        // drawn text would prove nothing.
        ASSERT_TRUE(LangPack::tr("print_dialog_connect_error_lan").contains("<br>")) << lang;
        openVoid(0, "wrong card");
        tap(dialog()->voidButton());
        ASSERT_TRUE(pump([&] {
            return dialog()->currentSlide() == TransactionVoidDialog::ERROR_BANKART;
        })) << lang;
        settle(600);
        shot(QStringLiteral("options_transaction_void_unreachable_%1").arg(lang));
        // Reads the text the item really holds after any markup was interpreted. A tag shown
        // literally would still contain "<".
        const QString drawn = dialog()->errorField()->textItem()->toPlainText();
        EXPECT_FALSE(drawn.contains('<')) << lang << ": " << drawn.toStdString();
        // A break can come back as a Unicode line separator or as a newline, so both are counted.
        const qsizetype breaks = drawn.count(QChar::LineSeparator) + drawn.count('\n');
        EXPECT_GE(breaks, 3) << lang << ": " << drawn.toStdString();
        // Back returns to the first slide, and hiding the dialog lets the next language open it
        // from the row again.
        tap(dialog()->errorBackButton());
        dialog()->_hide(true);
    }
}

// A void the terminal declines: the terminal's text, Retry and Back, nothing stored, the
// transactions synchronised. Retry is a new void on the terminal; Back keeps the reason; a
// later approval stores the one void row.
TEST_F(TransactionsApp, CardVoidDeclinedOffersRetryAndBack)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    PaymentTerminalSim terminal({"--mode", "decline"});
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    terminal.pointRegisterAtIt();
    openTransactions();
    openVoid(0, "wrong card");
    // Runs the query anew at each call, so the same check serves for "nothing yet" after a decline
    // and "one row" after the approval.
    const auto storedVoids = [&] {
        return dbRows("SELECT price_total, note FROM payment_transactions WHERE status = 2 AND "
                      "id > 5");
    };
    // Set up before the first void so that no synchronisation is missed; a failed one counts as
    // well, since only the attempt matters here.
    EventRecorder sync(Sync::dispatcher(), {"syncComplete", "syncError"});
    tap(dialog()->voidButton());
    // The first pass checks the void started above, and its Retry starts the one the second pass
    // checks. The simulator's output and the recorded events add up over both, hence the
    // comparisons with the attempt number.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(pump([&] { return terminal.outputCount("result=declined") >= attempt; }))
            << terminal.output().toStdString();
        // The declined line in the simulator's output may come before the register has handled the
        // answer, so the dialog gets its own wait.
        ASSERT_TRUE(pump([&] { return dialog()->retryButton()->isVisible() && !blocked(); }));
        EXPECT_EQ(dialog()->currentSlide(), TransactionVoidDialog::STATUS_BANKART);
        EXPECT_TRUE(dialog()->statusField()->text().startsWith("ZAVRNJENO"))
            << dialog()->statusField()->text().toStdString();
        EXPECT_TRUE(dialog()->statusBackButton()->isVisible());
        EXPECT_LT(dialog()->statusBackButton()->x(), dialog()->retryButton()->x()) << "Back first";
        EXPECT_FALSE(dialog()->voidRunning());
        EXPECT_TRUE(storedVoids().isEmpty());
        ASSERT_TRUE(pump([&] { return sync.events().size() >= attempt; }));
        if (attempt == 1) {
            shot("options_transaction_void_declined");
            tap(dialog()->retryButton());
            // Retry goes through the same delayed start as a first void.
            EXPECT_TRUE(dialog()->cardVoidPending()) << "a new void, 0.3 s later";
        }
    }
    // Exactly two requests: each attempt reached the terminal once.
    EXPECT_EQ(terminal.outputCount("void "), 2) << terminal.output().toStdString();

    tap(dialog()->statusBackButton());
    EXPECT_EQ(dialog()->currentSlide(), TransactionVoidDialog::INFO);
    EXPECT_EQ(dialog()->reasonInput()->_getInputValue(), "wrong card");
    terminal.setMode("approve");
    // Gives the running simulator time to take over the new mode before the next void reaches it.
    settle(300);
    tap(dialog()->voidButton());
    ASSERT_TRUE(pump([&] { return !dialog()->_dialogOpened() && !dialog()->voidRunning(); }));
    ASSERT_TRUE(pump([&] { return terminal.outputCount("result=approved") == 1; }));
    const QVariantList stored = storedVoids();
    // Three attempts were made, but only the approved one may leave a row.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored[0].toMap()["price_total"].toDouble(), -7.25);
    EXPECT_EQ(stored[0].toMap()["note"].toString(), "wrong card");
}
