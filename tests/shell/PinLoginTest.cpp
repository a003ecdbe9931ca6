/*
 * Starts the application up to the PIN screen, logs in with a PIN and follows what comes next: the
 * sales or orders slide, the shift dialog or the deposit dialog. The results are read back as rows
 * of the local database and, for a pushed shift, from the simulator. Options given to startToPin
 * set up the simulated back office, so they decide whether a login asks for a shift. Animations
 * and writes run in the background, so a check first pumps for a condition or settles for a while.
 */
#include "ShellAppFixture.h"

#include "shell/CashDepositDialog.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ShiftDialog.h"
#include "ui/Clip.h"

#include "support/RawSqlite.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Bullets are numbered from 1. Frame 2 is a filled one and frame 1 an empty one, so two typed
// digits read as 2, 2, 1, 1.
QList<int> bulletFrames(ScreenPIN* pin)
{
    QList<int> out;
    for (int i = 1; i <= 4; ++i) {
        out << pin->bullet(i)->currentFrame();
    }
    return out;
}

} // namespace

TEST_F(ShellApp, PinEntryByPadAndKeysWithShakeOnAWrongPin)
{
    // With shifts off, the correct PIN further down leads straight to the sales slide without the
    // check-in dialog.
    startToPin({"--set", "shifts=0", "--set", "device_msg=Blagajna 1 — dobrodošli"});
    ScreenPIN* p = pin();
    EXPECT_EQ(p->messageField()->text(), QString::fromUtf8("Blagajna 1 — dobrodošli"));
    EXPECT_FALSE(p->timeField()->text().isEmpty());
    EXPECT_FALSE(p->dateField()->text().isEmpty());

    // Delete on an empty entry does nothing at all.
    tap(p->button("pin_button_delete"));
    EXPECT_EQ(p->entry(), "");
    typePin("12");
    EXPECT_EQ(bulletFrames(p), (QList<int>{2, 2, 1, 1}));
    tap(p->button("pin_button_delete"));
    EXPECT_EQ(p->entry(), "1");
    driver->key(Qt::Key_Backspace);
    EXPECT_EQ(p->entry(), "");
    driver->key(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(p->entry(), "") << "other keys change nothing";

    // A wrong PIN typed on the number pad: the indicator shakes, then a fresh entry.
    const qreal x0 = p->indicator()->x();
    for (auto k : {Qt::Key_9, Qt::Key_9, Qt::Key_9, Qt::Key_9}) {
        driver->key(k, Qt::KeypadModifier, "9");
    }
    // The first movement marks the start of the shake, so the next checks see the pad while it is
    // locked.
    ASSERT_TRUE(pump([&] { return p->indicator()->x() != x0; }));
    EXPECT_FALSE(p->isEnabled());
    EXPECT_TRUE(main->preventTouch()->isActive());
    EXPECT_TRUE(user().isEmpty());
    // Long enough for the shake to end and the entry to be cleared.
    settle(600);
    EXPECT_EQ(p->indicator()->x(), x0);
    EXPECT_TRUE(p->isEnabled());
    EXPECT_EQ(p->entry(), "");
    EXPECT_EQ(bulletFrames(p), (QList<int>{1, 1, 1, 1}));
    EXPECT_TRUE(p->hintField()->isVisible()) << "the hint stays until a first login";

    // The main-row digits: Marko logs in; the sales slide with a fresh receipt.
    for (auto [k, t] : QList<std::pair<Qt::Key, QString>>{
             {Qt::Key_1, "1"}, {Qt::Key_1, "1"}, {Qt::Key_1, "1"}, {Qt::Key_1, "1"}}) {
        driver->key(k, Qt::NoModifier, t);
    }
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "invoice"; }));
    EXPECT_EQ(user().value("name"), "Marko");
    EXPECT_FALSE(main->preventTouch()->isActive());
    EXPECT_EQ(Settings::text("first_login"), "1");

    // Back on the PIN screen the hint never shows again.
    screenMain()->_switchSlide("pin");
    EXPECT_FALSE(p->hintField()->isVisible());
}

TEST_F(ShellApp, PinComparesAsTextWithLeadingZerosAndTakesTheLowestId)
{
    startToPin({"--set", "shifts=0"});
    // Compared as numbers, "12" and "0012" would be the same and employee 90 would win. Of the two
    // real matches 92 is inserted first, so taking the first row stored would give "Second"; the
    // lower id, 91, gives "Zero".
    insertRows("employees", {QVariantMap{{"id", 90}, {"name", "Twelve"}, {"pin_num", "12"}},
                             QVariantMap{{"id", 92}, {"name", "Second"}, {"pin_num", "0012"}},
                             QVariantMap{{"id", 91}, {"name", "Zero"}, {"pin_num", "0012"}}});
    typePin("0012");
    ASSERT_TRUE(pump([&] { return !user().isEmpty(); }));
    EXPECT_EQ(user().value("name"), "Zero");
    // The PIN must not travel along in the data kept for the logged-in user.
    EXPECT_FALSE(user().contains("pin_num"));
}

TEST_F(ShellApp, HintTakesTheDefaultPinSetting)
{
    // No start of Main is needed: the hint is put together on each call from the language pack and
    // the setting, so a change to either shows at once.
    LangPack::_loadLangPack("en");
    EXPECT_EQ(ScreenPIN::hintText(), "Default PIN is '1234'.");
    Settings::_writeLocalSettings("pin_default", "4321");
    EXPECT_EQ(ScreenPIN::hintText(), "Default PIN is '4321'.");
    Settings::_writeLocalSettings("pin_default", "");
    EXPECT_EQ(ScreenPIN::hintText(), "");
    LangPack::_loadLangPack("pl");
    Settings::_writeLocalSettings("pin_default", "0000");
    EXPECT_EQ(ScreenPIN::hintText(), QString::fromUtf8("Domyślny kod PIN jest '0000'."));
}

TEST_F(ShellApp, ShiftsOpenOnceCloseLaterAndTheClosedShiftReachesTheBackOfficeOnce)
{
    startToPin();
    ScreenMain* sm = screenMain();
    ShiftDialog* shift = sm->_shiftDialog;
    KeyboardNumeric* keypad = sm->keypad();

    // A shift that starts in the future is not the open one.
    insertRows("shifts",
               {QVariantMap{
                   {"id", "new"}, {"employee_id", 1}, {"datetime_start", "2026-03-15 08:00:00"}}});
    typePin("1234");
    ASSERT_TRUE(pump([&] { return shift->_dialogOpened(); }));
    EXPECT_EQ(shift->kind(), 1);
    EXPECT_EQ(shift->titleField()->text(), "POS Check-in");
    // Full alpha marks the end of the keypad's fade-in; the taps wait for it.
    ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
    // The keys 2, 5 and 00 build 0.02, 0.25 and 25.00, the amount expected in the row below.
    tap(keypad->key("key_button_2"));
    tap(keypad->key("key_button_5"));
    tap(keypad->key("key_button_00"));
    tap(keypad->key("key_button_ok"));
    // Lets the keypad finish closing before the dialog beneath it is used.
    settle(600);
    shift->noteInput()->_setInputValue("Jutro");
    // A double tap on OK stores one row.
    tap(shift->okButton());
    tap(shift->okButton());
    ASSERT_TRUE(pump([&] { return sm->_slideCurrent == "invoice"; }));
    // Leaves time for a second insert from the double tap to arrive, so that the row count would
    // show it.
    settle(300);
    // Two rows are expected: the future shift inserted above and the one just opened. Ordered by
    // id, the new one comes last.
    QVariantList rows = dbRows("SELECT * FROM shifts WHERE employee_id = 1 ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap opened = rows[1].toMap();
    EXPECT_EQ(opened.value("amount_start").toDouble(), 25.0);
    EXPECT_EQ(opened.value("note_start"), "Jutro");
    EXPECT_EQ(opened.value("pos_prefix"), Settings::text("doc_prefix"));
    EXPECT_EQ(shift->_shiftDbId, opened.value("id").toLongLong());

    // A logout and a login again: the open shift is found, no dialog.
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant());
    sm->_switchSlide("pin");
    // With the remembered id gone, the login has to find the open shift in the database.
    shift->_setShiftId(0);
    typePin("1234");
    ASSERT_TRUE(pump([&] { return sm->_slideCurrent == "invoice"; }));
    EXPECT_FALSE(shift->_dialogOpened());
    EXPECT_EQ(shift->_shiftDbId, opened.value("id").toLongLong());

    // The close, as the options menu opens it; the closing columns only.
    shift->_show();
    EXPECT_EQ(shift->kind(), 2);
    EXPECT_EQ(shift->titleField()->text(), "POS Check-out");
    // The closing count starts at zero and does not take over the 25.00 from the opening.
    EXPECT_EQ(shift->amount(), 0.0);
    ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
    tap(keypad->key("key_button_9"));
    // The sign comes after the digit because a minus on a zero amount does not last: 9 gives 0.09,
    // then -0.09.
    tap(keypad->key("key_button_minus"));
    tap(keypad->key("key_button_ok"));
    settle(600);
    EXPECT_EQ(shift->amount(), -0.09);
    EventRecorder actions(shift->events(), {"dialogAction"});
    tap(shift->okButton());
    ASSERT_TRUE(pump([&] { return actions.count("dialogAction") == 1; }));
    EXPECT_EQ(actions.last("dialogAction")->params().value("type"), "confirm");
    rows = dbRows(QStringLiteral("SELECT * FROM shifts WHERE id = %1").arg(shift->_shiftDbId));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("amount_end").toDouble(), -0.09);
    // The closing must leave the opening amount as it was.
    EXPECT_EQ(rows[0].toMap().value("amount_start").toDouble(), 25.0);
    EXPECT_NE(rows[0].toMap().value("datetime_end"), "0000-00-00 00:00:00");

    // The background push sends the closed shift, once.
    ASSERT_TRUE(pump(
        [&] {
            return !Sync::_syncInProgress() && !sim->rows("SELECT * FROM pushes WHERE record_set = "
                                                          "'shifts'")
                                                    .isEmpty();
        },
        30000));
    // Lets a sync that is still running finish, so that the count below is final.
    pump([&] { return !Sync::_syncInProgress(); });
    const QVariantList pushed = sim->rows("SELECT * FROM records WHERE record_set = 'shifts'");
    // Only one record, though the database holds two shifts for this employee: the future one has
    // not been closed and is not sent.
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed[0].toMap().value("received_count").toInt(), 1);
}

TEST_F(ShellApp, DepositStoresOneRowAndCancelStoresNone)
{
    startToPin({"--set", "shifts=0"});
    typePin("2222");
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "invoice"; }));
    CashDepositDialog* d = screenMain()->_cashDepositDialog;
    KeyboardNumeric* keypad = screenMain()->keypad();
    d->_show();
    EXPECT_EQ(d->titleField()->text(), "Deposit");
    ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
    tap(keypad->key("key_button_1"));
    tap(keypad->key("key_button_ok"));
    settle(600);
    // Cancelled with 0.01 already entered, so the empty table below shows that the amount was
    // dropped.
    tap(d->cancelButton());
    settle(600);
    EXPECT_FALSE(d->_dialogOpened());
    EXPECT_TRUE(dbRows("SELECT * FROM deposits").isEmpty());

    d->_show();
    ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
    tap(keypad->key("key_button_7"));
    // 7 and 00 make 0.07 and then 7.00; the 0.01 of the cancelled round must not get into it.
    tap(keypad->key("key_button_00"));
    tap(keypad->key("key_button_ok"));
    settle(600);
    tap(d->okButton());
    // A second tap while the first write is under way must not store another row.
    tap(d->okButton());
    ASSERT_TRUE(pump([&] { return !d->_dialogOpened(); }));
    const QVariantList rows = dbRows("SELECT * FROM deposits");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("amount").toDouble(), 7.0);
    // The name comes from the employee who logged in with 2222, not from anything entered in the
    // dialog.
    EXPECT_EQ(rows[0].toMap().value("employee_title"), QString::fromUtf8("Špela Žagar"));
}

TEST_F(ShellApp, OpenOrdersModeGoesToTheOrdersSlide)
{
    startToPin({"--set", "shifts=0", "--set", "orders=1"});
    // Checked before the login: the mode has already decided this at start-up.
    EXPECT_FALSE(SyncSocketServer::isListening()) << "no transfer server in open-orders mode";
    typePin("1111");
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "orders"; }));
    EXPECT_TRUE(screenMain()->_screenOrdersList->isVisible());
    EXPECT_FALSE(screenMain()->_screenInvoice->isVisible());
}

TEST_F(ShellApp, CancelledOpenShiftRestartsTheEntry)
{
    startToPin();
    typePin("1111");
    ShiftDialog* shift = screenMain()->_shiftDialog;
    ASSERT_TRUE(pump([&] { return shift->_dialogOpened(); }));
    EXPECT_FALSE(pin()->isEnabled()) << "the pad and keys stay off under the open-shift dialog";
    // The blocker has to be down here, or it would swallow the taps meant for the dialog.
    EXPECT_FALSE(main->preventTouch()->isActive());
    ASSERT_TRUE(pump([&] { return screenMain()->keypad()->isOpen(); }));
    // The keypad is closed first, so that it can't be what takes the key pressed below.
    screenMain()->keypad()->_hide();
    settle(600);
    driver->key(Qt::Key_5, Qt::NoModifier, "5");
    // The four digits of the login are still there, and the 5 was not added to them.
    EXPECT_EQ(pin()->entry(), "1111");
    settle(600);
    tap(shift->cancelButton());
    settle(600);
    // Only the cancel clears the entry and turns the pad on again, ready for another login.
    EXPECT_EQ(pin()->entry(), "");
    EXPECT_TRUE(pin()->isEnabled());
    EXPECT_EQ(screenMain()->_slideCurrent, "pin");
    EXPECT_TRUE(dbRows("SELECT * FROM shifts").isEmpty());
}

TEST_F(ShellApp, FailedWriteLowersTheBlockerAndKeepsTheDialogOpen)
{
    startToPin({"--set", "shifts=0"});
    typePin("2222");
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "invoice"; }));
    auto db = SQLite::create();
    EventRecorder rec(db->dispatcher(), {"sqlComplete", "sqlError"});
    // The trigger makes SQLite itself refuse each insert into this table, so the dialog meets a
    // real write error.
    db->_sqlQuery("CREATE TRIGGER refuse BEFORE INSERT ON deposits BEGIN SELECT RAISE(ABORT, "
                  "'refused'); END");
    // Whichever of the two events comes first is returned. Without the trigger the insert would
    // succeed and the test would prove nothing, hence the ASSERT.
    ASSERT_EQ(rec.waitFor({"sqlComplete", "sqlError"})->type(), "sqlComplete");
    CashDepositDialog* d = screenMain()->_cashDepositDialog;
    d->_show();
    ASSERT_TRUE(pump([&] { return screenMain()->keypad()->isOpen(); }));
    screenMain()->keypad()->_hide();
    settle(600);
    d->noteInput()->_setInputValue("Menjalnina");
    // A lock of the test's own holds the write back, so the blocker is seen while it runs.
    RawSqlite lock;
    // BEGIN IMMEDIATE takes the write lock for this connection, and SQLite allows one writer at a
    // time, so the dialog's insert can't finish before the COMMIT.
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.error().toStdString();
    tap(d->okButton());
    EXPECT_TRUE(d->isWriting());
    EXPECT_TRUE(main->preventTouch()->isActive()) << "the blocker is up while the write runs";
    // Releases the lock; the insert now runs and is refused by the trigger.
    ASSERT_TRUE(lock.exec("COMMIT")) << lock.error().toStdString();
    ASSERT_TRUE(pump([&] { return !d->isWriting(); }));
    EXPECT_FALSE(main->preventTouch()->isActive());
    EXPECT_TRUE(d->_dialogOpened());
    // The typed note survives the failure, so it need not be entered again for another try.
    EXPECT_EQ(d->noteInput()->_getInputValue(), "Menjalnina");
    EXPECT_TRUE(dbRows("SELECT * FROM deposits").isEmpty());
}
