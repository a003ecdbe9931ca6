/*
 * Drives the setup screen's two pickers, one for the paired Bluetooth printer and one for the
 * print encoding, from the buttons of the printer page. A pick changes the button's label and
 * enables Save, and the settings are written by Save alone, so the tests compare label, button
 * states and stored values at each stage. For a real print, a fake Bluetooth layer is tied to the
 * port of a sink process, whose output shows that the job arrived. The pickers fade in and out, so
 * most taps are followed by a pause before anything is checked.
 */
#include "SetupFixture.h"

#include "core/Settings.h"
#include "options/BluetoothDialog/BluetoothDevicesList.h"
#include "options/BluetoothDialog/BluetoothDevicesListItem.h"
#include "options/BluetoothDialog/BluetoothDialog.h"
#include "options/EncodingDialog/EncodingDialog.h"
#include "options/EncodingDialog/EncodingList.h"
#include "options/EncodingDialog/EncodingListItem.h"
#include "options/Setup/PrinterSetupPage.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "support/EventLoop.h"
#include "support/FakeBluetoothSerial.h"
#include "support/PeerProcess.h"
#include "ui/Stage.h"
#include "ui/TextField.h"

#include <QTemporaryDir>

namespace {

// Serves both pickers by trying each row as either type; qobject_cast gives null for the wrong
// one, and a row of neither type adds nothing. A null list gives an empty result, so a missing
// list shows up as a failed comparison and not as a crash.
QStringList rowTitles(ScrollList* list)
{
    QStringList titles;
    if (!list) {
        return titles;
    }
    for (ScrollListItem* item : list->_items()) {
        if (auto* d = qobject_cast<BluetoothDevicesListItem*>(item)) {
            titles << d->titleField()->text();
        } else if (auto* e = qobject_cast<EncodingListItem*>(item)) {
            titles << e->titleField()->text();
        }
    }
    return titles;
}

} // namespace

class SetupPickers : public SetupApp
{
protected:
    // The fake needs the sink's port, so the sink has to be running first. If it does not start,
    // the assertion leaves `bt` null and the test body is not run.
    void SetUp() override
    {
        SetupApp::SetUp();
        ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
        bt = std::make_unique<FakeBluetoothSerial>(sink.port());
    }
    // The fake is dropped only after the app has been torn down, so the app cannot outlive a link
    // it may still hold.
    void TearDown() override
    {
        SetupApp::TearDown();
        bt.reset();
    }
    PrinterSetupPage* page() const { return setup()->printerPage(); }
    BluetoothDialog* devices() const { return setup()->bluetoothDialog(); }
    EncodingDialog* encodings() const { return setup()->encodingDialog(); }
    // Taps a control and lets the picker's fade run out.
    void tapAndSettle(QGraphicsItem* item)
    {
        tap(item);
        settle(600);
    }
    // Gives null for a missing list or an index past its end. The index must not be negative.
    ScrollListItem* row(ScrollList* list, int i) const
    {
        return list && i < list->_items().size() ? list->_items().at(i) : nullptr;
    }

    QTemporaryDir sinkDir; // not a TempDataDir: that would move the register's data
    // Must stay below `sinkDir`: members are built in the order of declaration and the arguments
    // read the directory's path. Destruction runs the other way, so the directory outlives the
    // process that writes to it.
    PeerProcess sink{QStringLiteral("printer-sink"), QStringList{"--out", sinkDir.path()}};
    std::unique_ptr<FakeBluetoothSerial> bt;
};

TEST_F(SetupPickers, ADevicePickedIsStoredAndTheNextPrintGoesToIt)
{
    // A fatal assertion inside a helper only returns from that helper; this wrapper makes the test
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(signIn());
    bt->paired = {{"Tiskalnik A", "00:11:22:33:44:55"}, {"", "AA:BB:CC:DD:EE:FF"}};
    Settings::_writeLocalSettings("printing_type", "BT");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    // Recording starts before the picker is first opened and runs through the whole test, so the
    // closing without a pick further down is measured against the same count.
    EventRecorder picks(devices()->events(), {"deviceSelected"});
    EXPECT_FALSE(devices()->isVisible());

    tapAndSettle(page()->deviceButton());
    ASSERT_TRUE(devices()->_dialogOpened());
    EXPECT_TRUE(devices()->isVisible());
    EXPECT_EQ(devices()->alpha(), 1);
    EXPECT_EQ(devices()->titleField()->text(), tr("bluetooth_dialog_bt_device"));
    EXPECT_EQ(devices()->closeButton()->label(), tr("bluetooth_dialog_button_cancel"));
    EXPECT_FALSE(devices()->noticeField()->isVisible());
    const QString unknown = tr("print_setup_options_bt_device_unknown") + " (AA:BB:CC:DD:EE:FF)";
    EXPECT_EQ(rowTitles(devices()->devicesList()), QStringList({"Tiskalnik A", unknown}));
    shot("setup_bluetooth_picker");

    // The backdrop keeps taps from the page while the picker is open.
    tap(page()->printerTypeBox("LAN"));
    EXPECT_TRUE(page()->printerTypeBox("BT")->_checked());
    EXPECT_TRUE(s->saveButton()->_disabled());

    // The nameless device: held and shown as "Unknown device" with its address.
    tapAndSettle(row(devices()->devicesList(), 1));
    EXPECT_FALSE(devices()->_dialogOpened());
    EXPECT_FALSE(devices()->isVisible());
    ASSERT_EQ(picks.count("deviceSelected"), 1);
    const QVariantMap picked = picks.last("deviceSelected")->params();
    // The event carries the empty name as the device reported it; the readable label is made up
    // for display.
    EXPECT_EQ(picked, QVariantMap({{"mac", "AA:BB:CC:DD:EE:FF"}, {"device", ""}}));
    EXPECT_EQ(page()->deviceButton()->label(), unknown);
    EXPECT_FALSE(s->saveButton()->_disabled());
    // The test button is away while a pick is unsaved and comes back after Save.
    EXPECT_FALSE(s->testButton()->isVisible());

    tap(s->saveButton());
    EXPECT_EQ(Settings::text("printing_BT_mac"), "AA:BB:CC:DD:EE:FF");
    // The title is stored as it was displayed, address included, and not as the empty name from
    // the event.
    EXPECT_EQ(Settings::text("printing_BT_title"), unknown);
    EXPECT_TRUE(s->saveButton()->_disabled());
    ASSERT_TRUE(s->testButton()->isVisible());

    // The test page goes over a new link to the device just stored.
    tap(s->testButton());
    ASSERT_TRUE(pump([&] { return sink.output().contains("job 0001 "); }))
        << sink.output().toStdString();
    ASSERT_TRUE(pump([&] { return !blocker()->isActive(); }));
    // last() requires a list that is not empty, so this is asserted first.
    ASSERT_FALSE(bt->connectedTo.isEmpty());
    EXPECT_EQ(bt->connectedTo.last().address, "AA:BB:CC:DD:EE:FF");

    // A device paired meanwhile is listed at the next opening; Close picks nothing.
    bt->paired.append(BluetoothSerial::Device{"Tiskalnik B", "11:22:33:44:55:66"});
    tapAndSettle(page()->deviceButton());
    EXPECT_EQ(rowTitles(devices()->devicesList()),
              QStringList({"Tiskalnik A", unknown, "Tiskalnik B"}));
    tapAndSettle(devices()->closeButton());
    EXPECT_FALSE(devices()->isVisible());
    EXPECT_EQ(picks.count("deviceSelected"), 1);
    EXPECT_EQ(page()->deviceButton()->label(), unknown);
    EXPECT_TRUE(s->saveButton()->_disabled());
    EXPECT_TRUE(s->testButton()->isVisible());
}

TEST_F(SetupPickers, WithoutDevicesThePickerSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    Settings::_writeLocalSettings("printing_type", "BT");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    struct Case
    {
        const char* name;
        bool supported;
        bool enabled;
        bool paired;
    };
    // In the last two cases a device is paired, so it is the state of the Bluetooth layer that
    // keeps it off the list. All three end in the same notice.
    const QList<Case> cases = {
        {"none paired", true, true, false},
        {"switched off", true, false, true},
        {"not supported", false, true, true},
    };
    for (const Case& c : cases) {
        // The fake is changed between openings of one and the same screen, so the picker has to
        // ask for the state anew each time.
        bt->supported = c.supported;
        bt->enabled = c.enabled;
        bt->paired.clear();
        if (c.paired) {
            bt->paired = {{"Tiskalnik A", "00:11:22:33:44:55"}};
        }
        tapAndSettle(page()->deviceButton());
        EXPECT_TRUE(devices()->isVisible()) << c.name;
        EXPECT_TRUE(devices()->noticeField()->isVisible()) << c.name;
        EXPECT_EQ(devices()->noticeField()->text(), tr("bluetooth_dialog_no_devices")) << c.name;
        // Without devices there is no list at all, rather than an empty one.
        EXPECT_EQ(devices()->devicesList(), nullptr) << c.name;
        if (QString(c.name) == "none paired") {
            shot("setup_bluetooth_picker_empty");
        }
        tapAndSettle(devices()->closeButton());
        EXPECT_FALSE(devices()->isVisible()) << c.name;
    }
    // Nothing was picked in any of the cases, so the button still asks for a device and there is
    // nothing to save.
    EXPECT_EQ(page()->deviceButton()->label(), tr("print_setup_options_bt_device_select"));
    EXPECT_TRUE(setup()->saveButton()->_disabled());
}

TEST_F(SetupPickers, TheEncodingsOfferedAndTheOnePickedStored)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    Settings::_writeLocalSettings("printing_type", "LAN");
    Settings::_writeLocalSettings("printing_encoding", "koi8-r");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    // A stored value the picker does not list reads "None".
    EXPECT_EQ(page()->encodingButton()->label(), tr("print_setup_options_encoding_none"));
    EventRecorder picks(encodings()->events(), {"encodingSelected"});

    tapAndSettle(page()->encodingButton());
    ASSERT_TRUE(encodings()->_dialogOpened());
    EXPECT_EQ(encodings()->titleField()->text(), tr("encoding_dialog_encoding"));
    EXPECT_EQ(encodings()->closeButton()->label(), tr("encoding_dialog_button_cancel"));
    // The rows are addressed by their index below, so this order matters: 0 is the generic set and
    // 4 is UTF-8.
    EXPECT_EQ(rowTitles(encodings()->encodingList()),
              QStringList({tr("print_setup_options_encoding_none"), "CP852", "ISO8859-2", "WIN1250",
                           "UTF-8"}));
    shot("setup_encoding_picker");

    // The first row is the generic set, with an empty title; a second tap while the picker
    // fades out picks nothing more.
    tap(row(encodings()->encodingList(), 0));
    tapAndSettle(row(encodings()->encodingList(), 2));
    // Had the second tap counted, there would be two events, the last of them for ISO8859-2.
    ASSERT_EQ(picks.count("encodingSelected"), 1);
    EXPECT_EQ(picks.last("encodingSelected")->params(),
              QVariantMap({{"title", ""}, {"value", "generic"}}));
    EXPECT_FALSE(encodings()->isVisible());
    EXPECT_EQ(page()->encodingButton()->label(), tr("print_setup_options_encoding_none"));
    EXPECT_FALSE(s->saveButton()->_disabled());
    tap(s->saveButton());
    EXPECT_EQ(Settings::text("printing_encoding"), "generic");

    // The title on display and the stored value are not the same text: WIN1250, for example, is
    // stored as "windows-1250".
    const QList<QPair<int, QPair<const char*, const char*>>> rows = {
        {1, {"CP852", "cp852"}},
        {2, {"ISO8859-2", "iso8859-2"}},
        {3, {"WIN1250", "windows-1250"}},
        {4, {"UTF-8", "utf-8"}},
    };
    // The rounds build on each other. Each picks a value other than the one saved just before,
    // beginning with "generic", so Save has something to write every time and is disabled again
    // afterwards.
    for (const auto& [i, expected] : rows) {
        tapAndSettle(page()->encodingButton());
        tapAndSettle(row(encodings()->encodingList(), i));
        EXPECT_EQ(page()->encodingButton()->label(), expected.first);
        tap(s->saveButton());
        EXPECT_EQ(Settings::text("printing_encoding"), expected.second);
        EXPECT_TRUE(s->saveButton()->_disabled());
    }

    // Close leaves the label, the held value and Save as they were.
    tapAndSettle(page()->encodingButton());
    tapAndSettle(encodings()->closeButton());
    // One pick of the generic set and four in the loop make five; Close adds none.
    EXPECT_EQ(picks.count("encodingSelected"), 5);
    EXPECT_EQ(page()->encodingButton()->label(), "UTF-8");
    EXPECT_TRUE(s->saveButton()->_disabled());
    EXPECT_TRUE(s->testButton()->isVisible());
}

TEST_F(SetupPickers, CancelAfterAPickStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    bt->paired = {{"Tiskalnik A", "00:11:22:33:44:55"}};
    Settings::_writeLocalSettings("printing_type", "BT");
    ASSERT_NO_FATAL_FAILURE(openSetup());
    SetupOptions* s = setup();
    tapAndSettle(page()->deviceButton());
    tapAndSettle(row(devices()->devicesList(), 0));
    tapAndSettle(page()->encodingButton());
    tapAndSettle(row(encodings()->encodingList(), 4));
    EXPECT_EQ(page()->deviceButton()->label(), "Tiskalnik A");
    EXPECT_EQ(page()->encodingButton()->label(), "UTF-8");
    tapAndSettle(s->cancelButton());
    EXPECT_FALSE(s->isOpen());
    // The page already showed both picks, yet the settings are still empty, because only the
    // labels and the held values had changed.
    EXPECT_TRUE(Settings::text("printing_BT_mac").isEmpty());
    EXPECT_TRUE(Settings::text("printing_encoding").isEmpty());

    // A picker still open when the screen closes is gone at the next opening.
    ASSERT_NO_FATAL_FAILURE(openSetup());
    tapAndSettle(page()->deviceButton());
    ASSERT_TRUE(devices()->_dialogOpened());
    // Closes the screen beneath the open picker, without the picker's own Close.
    s->_hide();
    settle(600);
    ASSERT_NO_FATAL_FAILURE(openSetup());
    EXPECT_FALSE(devices()->_dialogOpened());
    EXPECT_FALSE(devices()->isVisible());
    EXPECT_EQ(page()->deviceButton()->label(), tr("print_setup_options_bt_device_select"));
    // With no encoding stored, the page shows CP852, and the UTF-8 picked before Cancel has not
    // survived.
    EXPECT_EQ(page()->encodingButton()->label(), "CP852");
}

TEST_F(SetupPickers, PickersFollowTheZoom)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    bt->paired = {{"Tiskalnik A", "00:11:22:33:44:55"}, {"Tiskalnik B", "11:22:33:44:55:66"}};
    Settings::_writeLocalSettings("printing_type", "BT");
    Settings::_writeLocalSettings("zoom", "150");
    const double before = GlobalStore::rescaleRatio();
    // The new zoom takes effect on a resize of the stage, so that event is sent by hand. The ratio
    // changes some time later, which is why the old value was kept for comparison.
    GlobalStore::objectAs<Stage>(GlobalStore::STAGE)->dispatchEvent(Stage::RESIZE);
    ASSERT_TRUE(pump([&] { return GlobalStore::rescaleRatio() != before; }));
    settle(200);
    ASSERT_NO_FATAL_FAILURE(openSetup());
    tapAndSettle(page()->deviceButton());
    const qreal areaWidth = GlobalStore::rescaleStageWidth() - 330;
    const qreal areaHeight = GlobalStore::rescaleStageHeight() - 50;
    // The panel's rectangle is taken in its parent's coordinates, to be compared with an area
    // derived from the zoomed stage. With a stage height of 600 the panel must be 488 high, give
    // or take 1, and must end at 550 or above.
    const QRectF panel = devices()->panel()->mapRectToParent(devices()->panel()->boundingRect());
    EXPECT_LE(panel.right(), areaWidth);
    EXPECT_GE(panel.left(), 0);
    EXPECT_NEAR(panel.height(), GlobalStore::rescaleStageHeight() - 112, 1);
    EXPECT_LE(panel.bottom(), areaHeight);
    EXPECT_EQ(rowTitles(devices()->devicesList()), QStringList({"Tiskalnik A", "Tiskalnik B"}));
    shot("setup_bluetooth_picker_zoom150");
    // Picking the second row shows that taps still land on the right row at this zoom.
    tapAndSettle(row(devices()->devicesList(), 1));
    EXPECT_EQ(page()->deviceButton()->label(), "Tiskalnik B");
    tapAndSettle(page()->encodingButton());
    shot("setup_encoding_picker_zoom150");
    tapAndSettle(encodings()->closeButton());
    EXPECT_FALSE(encodings()->isVisible());
}
