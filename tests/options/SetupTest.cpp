/*
 * Drives the setup screen the way a user at the register would and checks, step by step, which
 * controls show, what Settings holds and when Save and Test are offered. The fixture-based cases
 * sign in, write the stored values or system name they depend on, then open the screen, because a
 * page fills its controls from that state when it is shown. Where stored values change under an
 * open screen, a case calls _show() to have the page read them again. Two table tests call static
 * page functions directly and need no running app. Test prints and terminal checks talk to real
 * peer processes on the loopback address.
 */
#include "SetupFixture.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "options/Setup/CommonSetupPage.h"
#include "options/Setup/PosTerminalSetupPage.h"
#include "options/Setup/PrinterSetupPage.h"
#include "options/Setup/TabsListItem.h"
#include "options/SetupOptions.h"
#include "platform/AppServices.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/MsgDialog.h"
#include "shell/PreventTouchOverlay.h"
#include "support/ClosedPort.h"
#include "support/PeerProcess.h"
#include "ui/TextField.h"

#include <QTemporaryDir>

// The result is compared as a list, so the order of the types counts too. "noprinter" and "LAN"
// lead each row, the system decides what follows, and the flag appends "pos_terminal" last:
// "Other" with the flag gives noprinter, LAN, BT, pos_terminal.
TEST(SetupOptionsTest, PrinterTypesFollowTheSystem)
{
    struct Case
    {
        const char* os;
        // Passed as the second argument; in the IOS rows it is the only difference, and it adds
        // "pos_terminal".
        bool bankart;
        QStringList types;
    };
    const QList<Case> cases = {
        {"Windows", false, {"noprinter", "LAN", "os_driver"}},
        {"MacOS", false, {"noprinter", "LAN", "os_driver"}},
        {"IOS", false, {"noprinter", "LAN"}},
        {"Linux", false, {"noprinter", "LAN", "BT"}},
        {"Other", true, {"noprinter", "LAN", "BT", "pos_terminal"}},
        {"IOS", true, {"noprinter", "LAN", "pos_terminal"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrinterSetupPage::printerTypesOffered(c.os, c.bankart), c.types) << c.os;
    }
}

// Walks one device from nothing stored to a saved LAN printer, then through a repeated tap, a
// refused Save, a tab change and Cancel. Each part builds on the state the previous one left, so
// the order of the blocks matters.
TEST_F(SetupApp, FreshDeviceChoosesNetworkPrinterAndSavesAllKeys)
{
    // A failed ASSERT inside a helper only leaves that helper. The wrapper ends the test as well,
    // before setup() is used on a screen that did not open.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    shot("setup_printer_fresh");
    EXPECT_EQ(s->currentTab(), "printer");
    EXPECT_TRUE(s->tab("printer")->isSelected());
    EXPECT_TRUE(s->printerPage()->printerTypeBox("noprinter")->_checked());
    // BT offered and os_driver hidden is the Linux row of the table above.
    EXPECT_TRUE(s->printerPage()->printerTypeBox("BT")->isVisible());
    EXPECT_FALSE(s->printerPage()->printerTypeBox("os_driver")->isVisible());
    EXPECT_FALSE(s->printerPage()->ipInput()->isVisible());
    // Nothing has been changed yet, so there is nothing to save; the first tap on a printer type
    // enables the button.
    EXPECT_TRUE(s->saveButton()->_disabled());
    EXPECT_FALSE(s->testButton()->isVisible());

    // A disabled Save does nothing.
    tap(s->saveButton());
    EXPECT_TRUE(Settings::text("printing_type").isEmpty());

    tap(s->printerPage()->printerTypeBox("LAN"));
    EXPECT_TRUE(s->printerPage()->printerTypeBox("LAN")->_checked());
    EXPECT_FALSE(s->printerPage()->printerTypeBox("noprinter")->_checked());
    EXPECT_TRUE(s->printerPage()->ipInput()->isVisible());
    // Nothing is stored at this point, so address, port and encoding are the page's own defaults.
    // Save below must write them even though nobody typed them.
    EXPECT_EQ(s->printerPage()->ipInput()->_getInputValue(), "192.168.1.87");
    EXPECT_EQ(s->printerPage()->portInput()->_getInputValue(), "9100");
    EXPECT_EQ(s->printerPage()->encodingButton()->label(), "CP852");
    EXPECT_FALSE(s->saveButton()->_disabled());
    // Choosing a type is not enough for Test: it appears once the choice has been saved.
    EXPECT_FALSE(s->testButton()->isVisible());
    shot("setup_printer_lan");
    tap(s->saveButton());

    // A LAN save also writes the Bluetooth keys, as empty strings, so the stored set is complete
    // whichever type was picked. The encoding is stored in lower case although the button shows
    // "CP852".
    const QList<QPair<const char*, const char*>> stored = {
        {"printing_type", "LAN"},      {"printing_LAN_address", "192.168.1.87"},
        {"printing_LAN_port", "9100"}, {"printing_BT_title", ""},
        {"printing_BT_mac", ""},       {"printing_cut_paper", "1"},
        {"printing_open_drawer", "0"}, {"printing_encoding", "cp852"},
    };
    for (const auto& [key, value] : stored) {
        // text() returns an empty string for a missing key too, so the two rows expecting "" would
        // pass without a write; contains() proves that the key is there.
        EXPECT_TRUE(Settings::_local_data().contains(key)) << key;
        EXPECT_EQ(Settings::text(key), value) << key;
    }
    // Save and Test swap roles after a successful save: with no open change Save goes grey and the
    // stored printer can be tried.
    EXPECT_TRUE(s->saveButton()->_disabled());
    EXPECT_TRUE(s->testButton()->isVisible());

    // Tapping the ticked box keeps it ticked, enables Save and hides Test.
    tap(s->printerPage()->printerTypeBox("LAN"));
    EXPECT_TRUE(s->printerPage()->printerTypeBox("LAN")->_checked());
    EXPECT_FALSE(s->testButton()->isVisible());

    // An empty port is refused: nothing stored, Save stays enabled.
    s->printerPage()->ipInput()->_setInputValue("10.0.0.9");
    s->printerPage()->portInput()->_setInputValue("");
    tap(s->saveButton());
    // The new address was filled in, yet the old one stays stored: a refused Save writes neither
    // field.
    EXPECT_EQ(Settings::text("printing_LAN_address"), "192.168.1.87");
    EXPECT_FALSE(s->saveButton()->_disabled());

    // Switching tabs and back shows the stored values again.
    s->_show("common");
    s->_show("printer");
    EXPECT_EQ(s->printerPage()->ipInput()->_getInputValue(), "192.168.1.87");
    EXPECT_EQ(s->printerPage()->portInput()->_getInputValue(), "9100");
    EXPECT_TRUE(s->saveButton()->_disabled());

    // Cancel closes the whole screen.
    tap(s->cancelButton());
    EXPECT_FALSE(s->isOpen());
}

// The two boxes show what a print will do: the defaults while no printer was ever stored, then
// the stored switches as printing reads them (missing or empty: off; any non-zero number: on).
TEST_F(SetupApp, CutAndDrawerBoxesShowWhatPrintingDoes)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    struct Case
    {
        const char* type; // nullptr: no printer stored yet
        // A null pointer stands for an absent key and "" for a key stored empty. They are separate
        // rows because both must read as off once a printer type is stored.
        const char* cut;
        const char* drawer;
        bool cutShown;
        bool drawerShown;
    };
    // The first row is the defaults, cut on and drawer off. In the BT row "2" ticks the cut box
    // just as "1" ticks the drawer box; "0" leaves a box empty.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true, false},
        {"LAN", nullptr, nullptr, false, false},
        {"LAN", "", "", false, false},
        {"BT", "2", "1", true, true},
        {"LAN", "0", "0", false, false},
        {"LAN", "1", "0", true, false},
    };
    auto store = [](const char* key, const char* value) {
        // A null value reads as an absent key.
        Settings::_writeLocalSettings(key, value ? QVariant(value) : QVariant());
    };
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    // One open screen serves all rows, so each row must write all three keys; a key left alone
    // would carry the previous row's value over.
    for (const Case& c : cases) {
        // Keeps absent and empty apart in a failure message: the second row reads "LAN cut=absent
        // drawer=absent", the third "LAN cut= drawer=".
        const std::string name = std::string(c.type ? c.type : "none") +
                                 " cut=" + (c.cut ? c.cut : "absent") +
                                 " drawer=" + (c.drawer ? c.drawer : "absent");
        SCOPED_TRACE(name);
        store("printing_type", c.type);
        store("printing_cut_paper", c.cut);
        store("printing_open_drawer", c.drawer);
        // Leaving the printer tab and coming back makes the page read the keys just written;
        // without it the boxes would still show the row before.
        s->_show("common");
        s->_show("printer");
        // With no type stored the page starts on "noprinter", so a printer has to be picked before
        // its boxes can be looked at. The choice is not saved, which keeps the stored state at "no
        // printer yet" while the defaults are checked.
        if (!c.type) {
            tap(s->printerPage()->printerTypeBox("LAN"));
        }
        EXPECT_TRUE(s->printerPage()->cutPaperBox()->isVisible());
        EXPECT_EQ(s->printerPage()->cutPaperBox()->_checked(), c.cutShown);
        EXPECT_EQ(s->printerPage()->openDrawerBox()->_checked(), c.drawerShown);
    }
}

// Starts from a stored Bluetooth type with no device, tries a Save that must be refused, then
// hands the page a device and an encoding and saves both.
TEST_F(SetupApp, DevicesAndEncodingsAreHeldAndStored)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    Settings::_writeLocalSettings("printing_type", "BT");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    EXPECT_TRUE(s->printerPage()->printerTypeBox("BT")->_checked());
    EXPECT_EQ(s->printerPage()->deviceButton()->label(),
              tr("print_setup_options_bt_device_select"));
    // Test depends on a stored type here, not on a complete one: it shows although no device has
    // been chosen.
    EXPECT_TRUE(s->testButton()->isVisible());

    // Bluetooth without a device stores nothing.
    tap(s->printerPage()->cutPaperBox());
    tap(s->saveButton());
    // Save staying enabled is the sign of the refusal, and the cut switch tapped just before must
    // not have been stored on its own.
    EXPECT_FALSE(s->saveButton()->_disabled());
    EXPECT_TRUE(Settings::text("printing_cut_paper").isEmpty());

    // A device without an address is refused but named; a nameless one is "Unknown device".
    s->printerPage()->bluetoothDeviceChange({{"mac", ""}, {"device", "Ghost"}});
    EXPECT_EQ(s->printerPage()->deviceButton()->label(), "Ghost");
    s->printerPage()->bluetoothDeviceChange({{"mac", "00:11:22:33:44:55"}, {"device", ""}});
    // The fallback name carries the address in brackets, so nameless devices can be told apart.
    // The same string is later expected as the stored title, not the empty name that was passed
    // in.
    const QString unknown = tr("print_setup_options_bt_device_unknown") + " (00:11:22:33:44:55)";
    EXPECT_EQ(s->printerPage()->deviceButton()->label(), unknown);
    // An empty title only changes the label, which falls back to the "none" text; the value
    // "generic" is still what gets stored.
    s->printerPage()->encodingChange({{"title", ""}, {"value", "generic"}});
    EXPECT_EQ(s->printerPage()->encodingButton()->label(), tr("print_setup_options_encoding_none"));
    tap(s->saveButton());
    EXPECT_EQ(Settings::text("printing_BT_mac"), "00:11:22:33:44:55");
    EXPECT_EQ(Settings::text("printing_BT_title"), unknown);
    EXPECT_EQ(Settings::text("printing_encoding"), "generic");
    // The box showed the missing switch as off, as printing reads it; the tap turned it on.
    EXPECT_EQ(Settings::text("printing_cut_paper"), "1");
    // The LAN port default is written although the type is BT, the counterpart of the empty
    // Bluetooth keys in a LAN save.
    EXPECT_EQ(Settings::text("printing_LAN_port"), "9100");
    EXPECT_TRUE(s->saveButton()->_disabled());
}

// Covers settings carried to a system that does not offer the stored type: no box can be ticked
// for it, but its fields and Test remain usable until another type is chosen.
TEST_F(SetupApp, WindowsOffersItsDriverAndAStoredUnofferedTypeKeepsItsFields)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Set before the screen opens, so the page builds its choice of printer types for Windows.
    GlobalStore::set(GlobalStore::OS, "Windows");
    Settings::_writeLocalSettings("printing_type", "BT");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    EXPECT_TRUE(s->printerPage()->printerTypeBox("os_driver")->isVisible());
    EXPECT_FALSE(s->printerPage()->printerTypeBox("BT")->isVisible());
    // BT is the stored type and its box is hidden, so ticking one of the offered boxes would show
    // a choice nobody made.
    for (const char* t : {"noprinter", "LAN", "os_driver"}) {
        EXPECT_FALSE(s->printerPage()->printerTypeBox(t)->_checked()) << t;
    }
    EXPECT_TRUE(s->printerPage()->deviceButton()->isVisible());
    EXPECT_TRUE(s->testButton()->isVisible());
    tap(s->printerPage()->printerTypeBox("os_driver"));
    // Of the options checked here, the system driver keeps only the drawer switch; cutting and
    // encoding are hidden for it.
    EXPECT_TRUE(s->printerPage()->openDrawerBox()->isVisible());
    EXPECT_FALSE(s->printerPage()->cutPaperBox()->isVisible());
    EXPECT_FALSE(s->printerPage()->encodingButton()->isVisible());
    tap(s->saveButton());
    EXPECT_EQ(Settings::text("printing_type"), "os_driver");
    // GlobalStore is reached through static calls, so the system name is put back and does not
    // stay "Windows" after this test.
    GlobalStore::set(GlobalStore::OS, "Linux");
}

// Runs the test print twice, first against a listening sink process and then against a closed
// port. In both runs the touch overlay must go away and the button must get its label back.
TEST_F(SetupApp, TestPrintReachesThePrinterSinkAndAFailureIsShown)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    QTemporaryDir sinkDir; // not a TempDataDir: that would move the register's data
    PeerProcess sink(QStringLiteral("printer-sink"),
                     QStringList{QStringLiteral("--out"), sinkDir.path()});
    ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
    // The printer is stored before the screen opens, so Test is offered at once and no Save is
    // needed first.
    Settings::_writeLocalSettings("printing_type", "LAN");
    Settings::_writeLocalSettings("printing_LAN_address", "127.0.0.1");
    Settings::_writeLocalSettings("printing_LAN_port", sink.port());
    Settings::_writeLocalSettings("printing_encoding", "utf-8");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    ASSERT_TRUE(s->testButton()->isVisible());
    tap(s->testButton());
    // Checked right after the tap, while the job is still under way: touches are blocked and the
    // label says so.
    EXPECT_TRUE(blocker()->isActive());
    EXPECT_EQ(s->testButton()->label(), tr("print_setup_options_button_printing"));
    // The job reaching the sink and the register finishing are separate events in two processes,
    // so each is waited for in turn.
    ASSERT_TRUE(pump([&] { return sink.output().contains("job 0001 "); }))
        << sink.output().toStdString();
    ASSERT_TRUE(pump([&] { return !blocker()->isActive(); }));
    EXPECT_EQ(s->testButton()->label(), tr("print_setup_options_button_test"));
    EXPECT_FALSE(s->msgDialog()->isVisible());

    // A printer that refuses the connection: the label returns and the failure is said.
    const quint16 deadPort = closedLoopbackPort();
    // Port 0 cannot be connected to as a real port, so it would not give the refused connection
    // this part needs.
    ASSERT_NE(deadPort, 0);
    // Written to Settings directly, without touching the port field or Save. The failure expected
    // below therefore also shows that a test print uses the stored port, not the one on the page.
    Settings::_writeLocalSettings("printing_LAN_port", QString::number(deadPort));
    tap(s->testButton());
    ASSERT_TRUE(pump([&] { return !blocker()->isActive(); }));
    EXPECT_EQ(s->testButton()->label(), tr("print_setup_options_button_test"));
    ASSERT_TRUE(pump([&] { return s->msgDialog()->isVisible(); }));
    EXPECT_EQ(s->msgDialog()->titleField()->text(), tr("print_dialog_print_error"));
    // Compares only the part of the language text before its first "<br>", which leaves whatever
    // the dialog puts after it open.
    EXPECT_TRUE(s->msgDialog()->textField()->text().startsWith(
        tr("print_dialog_connect_error_lan").section("<br>", 0, 0)));
    settle(600);
    shot("setup_printer_test_error");
}

// Numbers are held to 50 to 200, so "-10" becomes "50" and "201" becomes "200". An empty result
// means nothing to store: that is the answer for text, for an empty field and for "0", which is
// not raised to 50. "12a" is rejected whole, not read as 12.
TEST(SetupOptionsTest, ZoomTextsStored)
{
    const QList<QPair<const char*, const char*>> cases = {
        {"0", ""},      {"abc", ""},     {"", ""},       {"30", "50"},
        {"-10", "50"},  {"50", "50"},    {"150", "150"}, {"200", "200"},
        {"201", "200"}, {"1000", "200"}, {"90", "90"},   {"12a", ""},
    };
    for (const auto& [typed, stored] : cases) {
        EXPECT_EQ(CommonSetupPage::zoomToStore(typed), stored) << typed;
    }
}

// Follows the terminal tab from first opening to a saved LAN terminal, a check that is answered,
// one that is refused, and back to "noterminal". The last step withdraws the tab itself.
TEST_F(SetupApp, TerminalTabSavesAndTestsAgainstTheTerminal)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    QTemporaryDir logDir;
    PeerProcess terminal(
        QStringLiteral("terminal-sim"),
        QStringList{"--log", logDir.filePath("terminal.log"), "--mode", "approve", "--delay", "5"});
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    // Makes the terminal tab available, so it has to be stored before the screen opens; the end of
    // the test sets it to "0" to take the tab away.
    Settings::_writeLocalSettings("payment_bankart", "1");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    EXPECT_TRUE(s->tab("pos_terminal")->isVisible());
    tap(s->tab("pos_terminal"));
    EXPECT_EQ(s->currentTab(), "pos_terminal");
    EXPECT_TRUE(s->posTerminalPage()->terminalTypeBox("noterminal")->_checked());
    EXPECT_FALSE(s->posTerminalPage()->terminalIpInput()->isVisible());
    EXPECT_TRUE(s->saveButton()->_disabled());
    EXPECT_FALSE(s->testButton()->isVisible());

    tap(s->posTerminalPage()->terminalTypeBox("LAN"));
    // Defaults again, shown as soon as LAN is picked. They are replaced below by the address and
    // port of the simulator.
    EXPECT_EQ(s->posTerminalPage()->terminalIpInput()->_getInputValue(), "192.168.1.100");
    EXPECT_EQ(s->posTerminalPage()->terminalPortInput()->_getInputValue(), "1500");
    EXPECT_FALSE(s->posTerminalPage()->slipPrintBox()->_checked());
    shot("setup_terminal_lan");
    s->posTerminalPage()->terminalIpInput()->_setInputValue("127.0.0.1");
    s->posTerminalPage()->terminalPortInput()->_setInputValue(QString::number(terminal.port()));
    tap(s->posTerminalPage()->slipPrintBox());
    tap(s->saveButton());
    // The values are QString here because the simulator's port is known only at run time.
    const QList<QPair<const char*, QString>> stored = {
        {"pos_terminal_type", "LAN"},
        {"pos_terminal_LAN_address", "127.0.0.1"},
        {"pos_terminal_LAN_port", QString::number(terminal.port())},
        {"pos_terminal_ecr_slip_print", "1"},
    };
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(Settings::text(key), value) << key;
    }
    ASSERT_TRUE(s->testButton()->isVisible());

    // A test the terminal answers: silent, the label back, touches free.
    tap(s->testButton());
    EXPECT_TRUE(blocker()->isActive());
    EXPECT_EQ(s->testButton()->label(), tr("pos_terminal_setup_options_button_checking"));
    // Waits for the check itself to end and then expects the overlay to be gone already, so the
    // page must free touches no later than it reports the end.
    ASSERT_TRUE(pump([&] { return !s->posTerminalPage()->terminalTestRunning(); }));
    EXPECT_FALSE(blocker()->isActive());
    EXPECT_EQ(s->testButton()->label(), tr("pos_terminal_setup_options_button_test"));
    // A dialog could still open a little after the check ends; looking at once might miss it.
    settle(300);
    EXPECT_FALSE(s->msgDialog()->isVisible());

    // A terminal that refuses the link: the failure is said.
    const quint16 deadPort = closedLoopbackPort();
    ASSERT_NE(deadPort, 0);
    // As with the printer, the port changes only in Settings, so the check has to take it from
    // there.
    Settings::_writeLocalSettings("pos_terminal_LAN_port", QString::number(deadPort));
    tap(s->testButton());
    ASSERT_TRUE(pump([&] { return !s->posTerminalPage()->terminalTestRunning(); }));
    EXPECT_FALSE(blocker()->isActive());
    ASSERT_TRUE(pump([&] { return s->msgDialog()->isVisible(); }));
    EXPECT_EQ(s->msgDialog()->titleField()->text(), tr("print_dialog_pos_terminal_error_title"));
    EXPECT_TRUE(s->msgDialog()->textField()->text().startsWith(
        tr("print_dialog_connect_error_lan").section("<br>", 0, 0)));
    // Puts the error dialog away before the taps below, which are meant for the page.
    s->msgDialog()->_hide(true);

    // Saving "Disable terminal" writes all four keys.
    tap(s->posTerminalPage()->terminalTypeBox("noterminal"));
    tap(s->saveButton());
    EXPECT_EQ(Settings::text("pos_terminal_type"), "noterminal");
    // Disabling the terminal keeps the address entered earlier, so it is not lost when the
    // terminal is switched on again.
    EXPECT_EQ(Settings::text("pos_terminal_LAN_address"), "127.0.0.1");
    EXPECT_FALSE(s->testButton()->isVisible());

    // Without the card terminal in use the tab is not offered.
    Settings::_writeLocalSettings("payment_bankart", "0");
    // Showing any tab makes the screen decide afresh which tabs it offers; the changed key alone
    // is not relied on.
    s->_show("printer");
    EXPECT_FALSE(s->tab("pos_terminal")->isVisible());
}

// Checks the zoom from input to effect: a refused text, three accepted values and a cancelled one,
// with the scale of the running app compared after a save.
TEST_F(SetupApp, OtherTabSavesZoomAndRescales)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The system decides both the boxes and the default zoom: Linux shows neither hide box and
    // starts at 90, while the Windows test below starts at 100.
    GlobalStore::set(GlobalStore::OS, "Linux");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    tap(s->tab("common"));
    EXPECT_FALSE(s->commonPage()->hideKeyboardBox()->isVisible());
    EXPECT_FALSE(s->commonPage()->hideMouseBox()->isVisible());
    EXPECT_EQ(s->commonPage()->zoomInput()->_getInputValue(), "90");
    EXPECT_FALSE(s->testButton()->isVisible());
    shot("setup_common_linux");

    // Goes through the field and the Save button each time, so the page's own checks run on the
    // typed text before anything is stored.
    auto saveZoom = [&](const QString& typed) {
        tap(s->commonPage()->zoomInput());
        s->commonPage()->zoomInput()->_setInputValue(typed);
        tap(s->saveButton());
    };
    saveZoom("abc");
    // Refused input must leave no key at all, not an empty one, and Save stays enabled so the user
    // can correct the text.
    EXPECT_FALSE(Settings::_local_data().contains("zoom"));
    EXPECT_FALSE(s->saveButton()->_disabled());
    saveZoom("100");
    ASSERT_EQ(Settings::text("zoom"), "100");
    settle(200);
    // The ratio at zoom 100 serves as the unit, so the test does not depend on the window size.
    // Zoom 150 must then give base * 1.5; 350 is stored as 200 and must give base * 2.
    const double base = GlobalStore::rescaleRatio();
    saveZoom("150");
    EXPECT_EQ(Settings::text("zoom"), "150");
    // The new scale may arrive after the save, hence the wait, and the two doubles are compared
    // with a tolerance because they come from different calculations.
    ASSERT_TRUE(pump([&] { return qAbs(GlobalStore::rescaleRatio() - base * 1.5) < 1e-9; }));
    saveZoom("350");
    EXPECT_EQ(Settings::text("zoom"), "200");
    ASSERT_TRUE(pump([&] { return qAbs(GlobalStore::rescaleRatio() - base * 2) < 1e-9; }));
    shot("setup_common_zoom200");
    // Both switches are written as "0" even though their boxes are hidden on this system.
    EXPECT_EQ(Settings::text("hide_virtual_keyboard"), "0");
    EXPECT_EQ(Settings::text("hide_mouse"), "0");
    EXPECT_FALSE(Settings::_local_data().contains("autologout_timeout"));

    // Cancel after a change leaves the stored zoom.
    tap(s->commonPage()->zoomInput());
    s->commonPage()->zoomInput()->_setInputValue("120");
    tap(s->cancelButton());
    EXPECT_EQ(Settings::text("zoom"), "200");
}

// Saves both switches on and then off again under Windows, checking the effect each time, and then
// changes the system name to see the page drop the keyboard box.
TEST_F(SetupApp, WindowsHidesKeyboardAndPointerAndMacOSOnlyThePointer)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // A bare QObject is enough, since the test only compares pointers. Hiding must empty the
    // VKEYBOARD_NORMAL slot and showing must bring this same object back.
    QObject keyboard;
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL_HIDDEN, &keyboard);
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, &keyboard);
    GlobalStore::set(GlobalStore::OS, "Windows");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    tap(s->tab("common"));
    EXPECT_TRUE(s->commonPage()->hideKeyboardBox()->isVisible());
    EXPECT_TRUE(s->commonPage()->hideMouseBox()->isVisible());
    EXPECT_EQ(s->commonPage()->zoomInput()->_getInputValue(), "100");
    tap(s->commonPage()->hideKeyboardBox());
    tap(s->commonPage()->hideMouseBox());
    tap(s->saveButton());
    EXPECT_EQ(Settings::text("hide_virtual_keyboard"), "1");
    EXPECT_EQ(Settings::text("hide_mouse"), "1");
    // The zoom was not touched; saving the page stores the value on display along with the two
    // switches.
    EXPECT_EQ(Settings::text("zoom"), "100");
    EXPECT_EQ(GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL), nullptr);
    EXPECT_TRUE(AppServices::isPointerHidden());
    tap(s->commonPage()->hideKeyboardBox());
    tap(s->commonPage()->hideMouseBox());
    tap(s->saveButton());
    EXPECT_EQ(GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL), &keyboard);
    EXPECT_FALSE(AppServices::isPointerHidden());

    GlobalStore::set(GlobalStore::OS, "MacOS");
    // The system name changed while the screen was open, so the page is shown again to choose its
    // boxes anew.
    s->_show("common");
    EXPECT_FALSE(s->commonPage()->hideKeyboardBox()->isVisible());
    EXPECT_TRUE(s->commonPage()->hideMouseBox()->isVisible());
    shot("setup_common_macos");
    // The keyboard object is local to this test, so both slots must be emptied before it is
    // destroyed, or the store would keep dangling pointers.
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, nullptr);
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL_HIDDEN, nullptr);
    GlobalStore::set(GlobalStore::OS, "Linux");
}
