/*
 * Edits the printer settings and runs a test print. fill() loads the stored values into m_held,
 * the page's working copy; type taps and the two picker dialogs change that copy, and
 * printerSave() adds the remaining widgets, checks the result and stores it. Two things decide
 * what is on screen: m_offered, worked out in fill(), gives the type boxes, and the held type
 * gives the fields below them. A test reports through listeners on Printing, with m_testing set
 * from its start until endPrinterTest().
 */
#include "options/Setup/PrinterSetupPage.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/BluetoothDialog/BluetoothDialog.h"
#include "options/BluetoothDialog/PairedDevice.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/EncodingDialog/EncodingDialog.h"
#include "options/EncodingDialog/EncodingOption.h"
#include "options/Setup/LanAddressRow.h"
#include "options/SetupOptions.h"
#include "peripherals/Printing/PrinterSettingDefaults.h"
#include "peripherals/Printing/Printing.h"
#include "platform/Clock.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/MsgDialog.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

// Gives the language key for a type's box. The last line takes whatever is not matched above,
// which among the boxes made here is just "pos_terminal", so a new type needs a branch of its own.
QString typeLabelKey(const QString& type, const QString& os)
{
    if (type == QLatin1String("noprinter")) {
        return QStringLiteral("print_setup_options_no_printer");
    }
    if (type == QLatin1String("LAN")) {
        return QStringLiteral("print_setup_options_network");
    }
    if (type == QLatin1String("BT")) {
        return QStringLiteral("print_setup_options_bluetooth");
    }
    if (type == QLatin1String("os_driver")) {
        return os == QLatin1String("MacOS") ? QStringLiteral("print_setup_options_os_mac_driver")
                                            : QStringLiteral("print_setup_options_os_win_driver");
    }
    return QStringLiteral("print_setup_options_pos_terminal");
}

} // namespace

PrinterSetupPage::PrinterSetupPage(SetupOptions* screen)
    : SetupPage(QStringLiteral("printer_page_mc"), screen)
{
    // A box is made for every type, whatever the system; fill() then shows those on offer, so the
    // offer can change between fills without new widgets.
    for (const QString& type :
         {QStringLiteral("noprinter"), QStringLiteral("LAN"), QStringLiteral("BT"),
          QStringLiteral("os_driver"), QStringLiteral("pos_terminal")}) {
        auto* box = new CustomCheckBox(QStringLiteral("type_") + type + QStringLiteral("_mc"), 0,
                                       true, this);
        box->addEventListener(
            CustomCheckBox::CHECKBOX_TAPPED, this,
            [this, type](const CustomEvent&) { printerTypeCheckboxTapped(type); });
        m_typeBoxes.insert(type, box);
    }
    m_heading = label(this, QStringLiteral("heading_txt"), true);
    m_address = std::make_unique<LanAddressRow>(this);
    m_deviceLabel = label(this, QStringLiteral("bt_device_txt"));
    m_device = new CustomButton(QStringLiteral("bt_device_mc"), QSizeF(kButtonWidth * 1.5, 56),
                                CustomButton::Look::Neutral, true, 4, this);
    m_device->onClick(this, [this] { bluetoothDialogOpen(); });
    m_encodingLabel = label(this, QStringLiteral("encoding_txt"));
    m_encoding = new CustomButton(QStringLiteral("encoding_mc"), QSizeF(kButtonWidth, 56),
                                  CustomButton::Look::Neutral, true, 4, this);
    m_encoding->onClick(this, [this] { encodingDialogOpen(); });
    m_cut = new CustomCheckBox(QStringLiteral("cut_paper_mc"), 0, true, this);
    m_drawer = new CustomCheckBox(QStringLiteral("open_drawer_mc"), 0, true, this);
    for (CustomCheckBox* box : {m_cut, m_drawer}) {
        box->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                              [this](const CustomEvent&) { this->screen()->enableSaveButton(); });
    }
    // Both dialogs are taken from the screen here, so the screen must have made them before it
    // makes this page.
    screen->bluetoothDialog()->addEventListener(
        BluetoothDialog::DEVICE_SELECTED, this,
        [this](const CustomEvent& e) { bluetoothDeviceChange(e.params()); });
    screen->encodingDialog()->addEventListener(
        EncodingDialog::ENCODING_SELECTED, this,
        [this](const CustomEvent& e) { encodingChange(e.params()); });
    setVisible(false);
}

PrinterSetupPage::~PrinterSetupPage()
{
    // Printing is used through static calls and does not go away with the page, while the test
    // listeners capture this, so they have to be removed here.
    Printing::removeAllListeners(this);
}

CustomLoginInput* PrinterSetupPage::ipInput() const
{
    return m_address->address();
}

CustomLoginInput* PrinterSetupPage::portInput() const
{
    return m_address->port();
}

// The order of the list is the order of the boxes on the page. Windows with the payment setting on
// gives noprinter, LAN, os_driver and pos_terminal; IOS with it off gives noprinter and LAN; a
// system not named here gets BT.
QStringList PrinterSetupPage::printerTypesOffered(const QString& os, bool bankart)
{
    QStringList types{QStringLiteral("noprinter"), QStringLiteral("LAN")};
    if (os == QLatin1String("Windows") || os == QLatin1String("MacOS")) {
        types << QStringLiteral("os_driver");
    } else if (os != QLatin1String("IOS")) {
        types << QStringLiteral("BT");
    }
    if (bankart) {
        types << QStringLiteral("pos_terminal");
    }
    return types;
}

QString PrinterSetupPage::heldPrinterType() const
{
    return m_held.value(SettingsKeys::printing_type);
}

// A value the encoding dialog does not know has no title, so it is shown with the text for no
// encoding.
QString PrinterSetupPage::encodingTitle(const QString& value) const
{
    const QString title = screen()->encodingDialog()->_encodingDataValues.value(value);
    return title.isEmpty() ? lang("print_setup_options_encoding_none") : title;
}

void PrinterSetupPage::fill()
{
    SetupOptions* s = screen();
    s->titleField()->setText(lang("print_setup_options_title"));
    const QString os = GlobalStore::text(GlobalStore::OS);
    // Has to be set before the loop below and before printerTypeChange(), which both read it.
    m_offered = printerTypesOffered(os, Settings::isOn(SettingsKeys::payment_bankart));
    // The order of this map does not show on screen, because layOutPage() places the boxes by
    // m_offered.
    for (auto it = m_typeBoxes.cbegin(); it != m_typeBoxes.cend(); ++it) {
        it.value()->_changeText(esc(LangPack::tr(typeLabelKey(it.key(), os))));
        it.value()->setVisible(m_offered.contains(it.key()));
    }
    m_heading->setText(lang("print_setup_options_device_sett_title"));
    m_address->setTexts(lang("print_setup_options_lan_address"), lang("print_setup_options_lan_ip"),
                        lang("print_setup_options_lan_port"));
    m_deviceLabel->setText(lang("print_setup_options_bt_device"));
    m_encodingLabel->setText(lang("encoding_dialog_encoding") + QLatin1Char(':'));
    m_cut->_changeText(esc(lang("print_setup_options_cut_paper")));
    m_drawer->_changeText(esc(lang("print_setup_options_open_drawer")));
    s->saveButton()->_changeText(esc(lang("print_setup_options_button_ok")));
    s->cancelButton()->_changeText(esc(lang("print_setup_options_button_cancel")));
    s->testButton()->_changeText(esc(lang("print_setup_options_button_test")));

    // Starts the working copy afresh, so a device, encoding or type picked but not saved is
    // dropped.
    m_held = heldFromStore(PrinterSettingDefaults::all());
    // Once a printer is stored, the boxes show what a print does: printing takes a switch as
    // on when it is a non-zero number, and a missing one as off.
    if (!Settings::text(SettingsKeys::printing_type).isEmpty()) {
        for (const QString& key :
             {SettingsKeys::printing_cut_paper, SettingsKeys::printing_open_drawer}) {
            // Brings any non-zero number to the one form that the ticks below compare with "1", so
            // a stored "2" shows as on.
            m_held.insert(key, flag(Settings::isNonZero(key)));
        }
    }
    m_address->setValues(m_held.value(SettingsKeys::printing_LAN_address),
                         m_held.value(SettingsKeys::printing_LAN_port));
    // With no device title held, the button asks the user to select one.
    const QString title = m_held.value(SettingsKeys::printing_BT_title);
    m_device->_changeText(
        esc(title.isEmpty() ? lang("print_setup_options_bt_device_select") : title));
    m_encoding->_changeText(esc(encodingTitle(m_held.value(SettingsKeys::printing_encoding))));
    m_held.value(SettingsKeys::printing_cut_paper) == QLatin1String("1") ? m_cut->_check()
                                                                         : m_cut->_uncheck();
    m_held.value(SettingsKeys::printing_open_drawer) == QLatin1String("1") ? m_drawer->_check()
                                                                           : m_drawer->_uncheck();
    setVisible(true);
    // Comes last, since it ticks a box by m_offered and starts a layout that reads m_held.
    printerTypeChange(m_held.value(SettingsKeys::printing_type));
}

// The path of a tap, which enables Save; fill() goes round it, so showing the stored type does not
// count as a change.
void PrinterSetupPage::printerTypeCheckboxTapped(const QString& type)
{
    screen()->enableSaveButton();
    printerTypeChange(type);
}

void PrinterSetupPage::printerTypeChange(const QString& type)
{
    m_held.insert(SettingsKeys::printing_type, type);
    // All boxes are cleared before one is ticked, so at most one type is ever shown as chosen.
    for (CustomCheckBox* box : std::as_const(m_typeBoxes)) {
        box->_uncheck();
    }
    // A stored type the system does not offer keeps every box unticked but shows its fields.
    if (m_offered.contains(type)) {
        // Needs no null check, as each type that printerTypesOffered() can return has a box from
        // the constructor.
        m_typeBoxes.value(type)->_check();
    }
    screen()->layOut();
}

void PrinterSetupPage::layOutPage(qreal& y)
{
    // The type decides the fields: LAN shows address, encoding, cut and drawer; BT shows device,
    // encoding, cut and drawer; pos_terminal shows the encoding; os_driver shows the drawer; and
    // noprinter shows none of them, not even the heading.
    const QString type = m_held.value(SettingsKeys::printing_type);
    const bool lan = type == QLatin1String("LAN");
    const bool bt = type == QLatin1String("BT");
    const bool terminal = type == QLatin1String("pos_terminal");
    const bool driver = type == QLatin1String("os_driver");
    const bool any = lan || bt || terminal || driver;

    // Walks the offered types alone, so a hidden box leaves no gap.
    for (const QString& t : std::as_const(m_offered)) {
        m_typeBoxes.value(t)->setPos(kLeft, y);
        y += CustomCheckBox::kBoxSize + Theme::spacing;
    }
    y += Theme::spacing;
    // Moves y on for a shown item only, so a hidden one takes no room.
    auto place = [&](QGraphicsItem* item, bool shown, qreal height) {
        item->setVisible(shown);
        if (shown) {
            item->setPos(kLeft, y);
            y += height + Theme::spacing;
        }
    };
    place(m_heading, any, 28);
    m_heading->setBox(400, 28);
    // One column for the page's rows, wide enough for the longest label of the language.
    const qreal column = labelColumn({m_address->label(), m_deviceLabel, m_encodingLabel});
    // The column was measured from all three labels, shown or not, so the fields keep their left
    // edge when the type changes.
    m_address->place(lan, y, column);
    m_deviceLabel->setVisible(bt);
    m_device->setVisible(bt);
    if (bt) {
        // Puts the 28-unit label in the middle of the 56-unit button: 14 above it and 14 below.
        m_deviceLabel->setPos(kLeft, y + 14);
        m_deviceLabel->setBox(column, 28);
        m_device->setPos(kLeft + column, y);
        y += 56 + Theme::spacing;
    }
    const bool enc = lan || bt || terminal;
    m_encodingLabel->setVisible(enc);
    m_encoding->setVisible(enc);
    // The row directly follows the address or device row, or the heading for pos_terminal, because
    // those have already moved y.
    if (enc) {
        m_encodingLabel->setPos(kLeft, y + 14);
        m_encodingLabel->setBox(column, 28);
        m_encoding->setPos(kLeft + column, y);
        y += 56 + Theme::spacing;
    }
    place(m_cut, lan || bt, CustomCheckBox::kBoxSize);
    place(m_drawer, lan || bt || driver, CustomCheckBox::kBoxSize);
}

// Reads the held type, so the test is offered or withdrawn as soon as a type is tapped.
bool PrinterSetupPage::testOffered() const
{
    return m_held.value(SettingsKeys::printing_type) != QLatin1String("noprinter");
}

void PrinterSetupPage::printerSave()
{
    // The button's state tells whether there is something to save: changes enable it and a
    // finished save disables it.
    if (screen()->saveButton()->_disabled()) {
        return;
    }
    // The switches are read from their boxes only now; type, device and encoding went into m_held
    // when they were picked.
    m_held.insert(SettingsKeys::printing_cut_paper, flag(m_cut->_checked()));
    m_held.insert(SettingsKeys::printing_open_drawer, flag(m_drawer->_checked()));
    const QString type = m_held.value(SettingsKeys::printing_type);
    // The address inputs are read for LAN alone, so a save with another type stores the held
    // address and port as they were loaded.
    if (type == QLatin1String("LAN")) {
        if (!m_address->take(m_held, SettingsKeys::printing_LAN_address,
                             SettingsKeys::printing_LAN_port)) {
            return;
        }
    } else if (type == QLatin1String("BT") &&
               m_held.value(SettingsKeys::printing_BT_mac).isEmpty()) {
        // BT needs a picked device. Without a mac nothing is stored, and Save stays enabled.
        return;
    }
    // The only write of the save, after all the checks, so a refused save leaves the stored
    // printer as it was.
    storeHeld(PrinterSettingDefaults::all(), m_held);
    // Follows the store, so that a connection made from here on can use the device just saved; the
    // one now open may belong to another device.
    if (type == QLatin1String("BT")) {
        Printing::_btPrinterDisconnect();
    }
    screen()->disableSaveButton();
}

void PrinterSetupPage::bluetoothDialogOpen()
{
    // Returns no choice; a picked device arrives later through the DEVICE_SELECTED listener set in
    // the constructor.
    screen()->bluetoothDialog()->_show();
}

void PrinterSetupPage::bluetoothDeviceChange(const QVariantMap& record)
{
    const PairedDevice device = PairedDevice::fromRecord(record);
    const QString name = device.title();
    m_device->_changeText(esc(name));
    // The mac is what printerSave() requires for BT, so a record without one leaves the held
    // device and the Save button as they are.
    if (device.mac.isEmpty()) {
        return;
    }
    // Title and mac are held together, so the name shown after the next fill belongs to the stored
    // device.
    m_held.insert(SettingsKeys::printing_BT_title, name);
    m_held.insert(SettingsKeys::printing_BT_mac, device.mac);
    screen()->enableSaveButton();
}

void PrinterSetupPage::encodingDialogOpen()
{
    screen()->encodingDialog()->_show();
}

void PrinterSetupPage::encodingChange(const QVariantMap& record)
{
    const EncodingOption option = EncodingOption::fromRecord(record);
    // The title is for the button and the value is what gets stored; at the next fill
    // encodingTitle() turns the value back into a title.
    m_encoding->_changeText(esc(option.shownTitle()));
    m_held.insert(SettingsKeys::printing_encoding, option.value);
    screen()->enableSaveButton();
}

void PrinterSetupPage::printerTest()
{
    // Without this a second call during a test would add the listeners again and start another
    // print.
    if (m_testing) {
        return;
    }
    m_testing = true;
    // Both listeners are in place before the print starts, and they stay only until the first
    // outcome.
    Printing::addEventListener(QStringLiteral("testSuccess"), this,
                               [this](const CustomEvent&) { printerTestSuccess(); });
    Printing::addEventListener(QStringLiteral("testError"), this,
                               [this](const CustomEvent& e) { printerTestError(e); });
    // Stays in force until endPrinterTest() lifts it, so each way out of a test has to go through
    // there.
    PreventTouchOverlay::block(true);
    screen()->testButton()->_changeText(esc(lang("print_setup_options_button_printing")));
    // The wait lets the event loop draw the changed button text before the print begins.
    Clock::setTimeout(
        kTestDelayMs, [] { Printing::_testPrint(); }, this);
}

// Undoes all that printerTest() set up: the flag, the listeners, the button's text and the touch
// block. The next test depends on each of them being reset.
void PrinterSetupPage::endPrinterTest()
{
    m_testing = false;
    // Drops every listener this page has on Printing, not just the two of the test, so one added
    // for another purpose would go as well.
    Printing::removeAllListeners(this);
    screen()->testButton()->_changeText(esc(lang("print_setup_options_button_test")));
    PreventTouchOverlay::block(false);
}

void PrinterSetupPage::printerTestSuccess()
{
    endPrinterTest();
}

void PrinterSetupPage::printerTestError(const CustomEvent& e)
{
    // Lifts the touch block before the dialog below asks for a tap.
    endPrinterTest();
    // A failed test must not pass for a printed page: say so with the printer type's text.
    QString type = e.params().value(QStringLiteral("type")).toString();
    // An event without a type falls back to the stored one and not to m_held, which may carry a
    // choice that is not saved yet.
    if (type.isEmpty()) {
        type = Settings::text(SettingsKeys::printing_type);
    }
    MsgDialog* msg = screen()->msgDialog();
    // Above the screen, which rises over its siblings at every opening.
    msg->bringToFront();
    // The text comes from the key that DocumentPrintDialog gives for the type, so the wording is
    // kept in one place.
    msg->_show(lang("print_dialog_print_error"),
               LangPack::tr(DocumentPrintDialog::errorTextKey(type)), MsgDialog::LAYOUT_CLOSE);
}
