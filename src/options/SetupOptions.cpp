#include "options/SetupOptions.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/Setup/TabsListItem.h"
#include "peripherals/Bankart/PaymentBankart.h"
#include "peripherals/Printing/Printing.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/MsgDialog.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kTabsTop = 56;
constexpr qreal kPageTop = 130;
constexpr qreal kInputWidth = 200;
constexpr qreal kButtonWidth = 180;
constexpr qreal kLabelWidth = 160;

const QString kPrinter = QStringLiteral("printer");
const QString kTerminal = QStringLiteral("pos_terminal");
const QString kCommon = QStringLiteral("common");

PreventTouchOverlay* blocker()
{
    return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
}

QString lang(const char* key)
{
    return LangPack::tr(QString::fromLatin1(key));
}

QString esc(const QString& text)
{
    return LangPack::escapeMarkup(text);
}

TextField* label(QGraphicsItem* parent, const QString& name, bool bold = false)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setBold(bold);
    t->setColor(Theme::textOnDark);
    t->setMouseEnabled(false);
    return t;
}

// The printer settings in their stored order, with the value a missing or empty key takes.
const QList<QPair<QString, QString>>& printerDefaults()
{
    static const QList<QPair<QString, QString>> list{
        {SettingsKeys::printing_type, QStringLiteral("noprinter")},
        {SettingsKeys::printing_LAN_address, QStringLiteral("192.168.1.87")},
        {SettingsKeys::printing_LAN_port, QStringLiteral("9100")},
        {SettingsKeys::printing_BT_title, QString()},
        {SettingsKeys::printing_BT_mac, QString()},
        {SettingsKeys::printing_cut_paper, QStringLiteral("1")},
        {SettingsKeys::printing_open_drawer, QStringLiteral("0")},
        {SettingsKeys::printing_encoding, QStringLiteral("cp852")},
    };
    return list;
}

const QList<QPair<QString, QString>>& terminalDefaults()
{
    static const QList<QPair<QString, QString>> list{
        {SettingsKeys::pos_terminal_type, QStringLiteral("noterminal")},
        {SettingsKeys::pos_terminal_LAN_address, QStringLiteral("192.168.1.100")},
        {SettingsKeys::pos_terminal_LAN_port, QStringLiteral("1500")},
        {SettingsKeys::pos_terminal_ecr_slip_print, QStringLiteral("0")},
    };
    return list;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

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

SetupOptions::SetupOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent)
    : OptionSubScreen(QStringLiteral("setup_options_mc"),
                      QStringLiteral("print_setup_options_title"), parent)
{
    m_msg = new MsgDialog(dialogParent);
    m_msg->setName(QStringLiteral("setup_msg_dialog_mc"));

    for (const QString& t : {kPrinter, kTerminal, kCommon}) {
        auto* item = new TabsListItem(QStringLiteral("tab_") + t + QStringLiteral("_mc"), t, this);
        item->onClick(this, [this, t] { _show(t); });
        m_tabs.insert(t, item);
    }

    m_printerPage = new DisplayObject(this);
    m_printerPage->setName(QStringLiteral("printer_page_mc"));
    for (const QString& type :
         {QStringLiteral("noprinter"), QStringLiteral("LAN"), QStringLiteral("BT"),
          QStringLiteral("os_driver"), QStringLiteral("pos_terminal")}) {
        auto* box = new CustomCheckBox(QStringLiteral("type_") + type + QStringLiteral("_mc"), 0,
                                       true, m_printerPage);
        box->addEventListener(
            CustomCheckBox::CHECKBOX_TAPPED, this,
            [this, type](const CustomEvent&) { printerTypeCheckboxTapped(type); });
        m_typeBoxes.insert(type, box);
    }
    m_heading = label(m_printerPage, QStringLiteral("heading_txt"), true);
    m_addressLabel = label(m_printerPage, QStringLiteral("lan_address_txt"));
    m_ip = new CustomLoginInput(QStringLiteral("ip_mc"), kInputWidth, {}, m_printerPage);
    m_separator = label(m_printerPage, QStringLiteral("separator_txt"));
    m_separator->setText(QStringLiteral(":"));
    m_port = new CustomLoginInput(QStringLiteral("port_mc"), kInputWidth / 2, {}, m_printerPage);
    // A tap, or the focus (which the input reports as a tap), is a change even without typing.
    for (CustomLoginInput* in : {m_ip, m_port}) {
        in->addEventListener(DisplayObject::CLICK, this,
                             [this](const CustomEvent&) { enableSaveButton(); });
    }
    m_deviceLabel = label(m_printerPage, QStringLiteral("bt_device_txt"));
    m_device = new CustomButton(QStringLiteral("bt_device_mc"), QSizeF(kButtonWidth * 1.5, 56),
                                CustomButton::Look::Neutral, true, 4, m_printerPage);
    m_encodingLabel = label(m_printerPage, QStringLiteral("encoding_txt"));
    m_encoding = new CustomButton(QStringLiteral("encoding_mc"), QSizeF(kButtonWidth, 56),
                                  CustomButton::Look::Neutral, true, 4, m_printerPage);
    m_cut = new CustomCheckBox(QStringLiteral("cut_paper_mc"), 0, true, m_printerPage);
    m_drawer = new CustomCheckBox(QStringLiteral("open_drawer_mc"), 0, true, m_printerPage);
    for (CustomCheckBox* box : {m_cut, m_drawer}) {
        box->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                              [this](const CustomEvent&) { enableSaveButton(); });
    }

    m_terminalPage = new DisplayObject(this);
    m_terminalPage->setName(QStringLiteral("pos_terminal_page_mc"));
    for (const QString& type : {QStringLiteral("noterminal"), QStringLiteral("LAN")}) {
        auto* box = new CustomCheckBox(QStringLiteral("terminal_") + type + QStringLiteral("_mc"),
                                       0, true, m_terminalPage);
        box->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                              [this, type](const CustomEvent&) {
                                  enableSaveButton();
                                  posTerminalTypeChange(type);
                              });
        m_termBoxes.insert(type, box);
    }
    m_termHeading = label(m_terminalPage, QStringLiteral("heading_txt"), true);
    m_termAddressLabel = label(m_terminalPage, QStringLiteral("lan_address_txt"));
    m_termIp = new CustomLoginInput(QStringLiteral("ip_mc"), kInputWidth, {}, m_terminalPage);
    m_termSeparator = label(m_terminalPage, QStringLiteral("separator_txt"));
    m_termSeparator->setText(QStringLiteral(":"));
    m_termPort =
        new CustomLoginInput(QStringLiteral("port_mc"), kInputWidth / 2, {}, m_terminalPage);
    m_slip = new CustomCheckBox(QStringLiteral("ecr_slip_print_mc"), 0, true, m_terminalPage);

    m_commonPage = new DisplayObject(this);
    m_commonPage->setName(QStringLiteral("common_page_mc"));
    m_hideKeyboard =
        new CustomCheckBox(QStringLiteral("hide_virtual_keyboard_mc"), 0, true, m_commonPage);
    m_hideMouse = new CustomCheckBox(QStringLiteral("hide_mouse_mc"), 0, true, m_commonPage);
    m_zoomLabel = label(m_commonPage, QStringLiteral("zoom_txt"));
    m_zoom = new CustomLoginInput(QStringLiteral("zoom_mc"), kInputWidth / 2, {}, m_commonPage);
    for (CustomLoginInput* in : {m_termIp, m_termPort, m_zoom}) {
        in->addEventListener(DisplayObject::CLICK, this,
                             [this](const CustomEvent&) { enableSaveButton(); });
    }
    for (CustomCheckBox* box : {m_slip, m_hideKeyboard, m_hideMouse}) {
        box->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                              [this](const CustomEvent&) { enableSaveButton(); });
    }

    m_save = new CustomButton(QStringLiteral("button_ok_mc"), QSizeF(kButtonWidth, 56),
                              CustomButton::Look::Primary, true, 4, this);
    m_cancel = new CustomButton(QStringLiteral("button_cancel_mc"), QSizeF(kButtonWidth, 56),
                                CustomButton::Look::Neutral, true, 4, this);
    m_test = new CustomButton(QStringLiteral("button_test_mc"), QSizeF(kButtonWidth, 56),
                              CustomButton::Look::Accent, true, 4, this);
    // Save hears taps while disabled too; printerSave ignores them then.
    for (CustomButton* b : {m_save, m_cancel, m_test}) {
        b->addEventListener(DisplayObject::CLICK, this,
                            [this, b](const CustomEvent&) { buttonTapped(b); });
    }
}

SetupOptions::~SetupOptions()
{
    Printing::removeAllListeners(this);
    if (m_client) {
        m_client->dispatcher().removeAllListeners(this);
    }
}

TabsListItem* SetupOptions::tab(const QString& name) const
{
    return m_tabs.value(name);
}

QStringList SetupOptions::printerTypesOffered(const QString& os, bool bankart)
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

QString SetupOptions::encodingTitle(const QString& value)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("cp852"), QStringLiteral("CP852")},
        {QStringLiteral("iso8859-2"), QStringLiteral("ISO8859-2")},
        {QStringLiteral("windows-1250"), QStringLiteral("WIN1250")},
        {QStringLiteral("utf-8"), QStringLiteral("UTF-8")},
    };
    const QString title = titles.value(value);
    return title.isEmpty() ? lang("print_setup_options_encoding_none") : title;
}

void SetupOptions::_show()
{
    _show(QStringLiteral("default"));
}

void SetupOptions::_show(const QString& given)
{
    screenResize();
    const QString t = (given.isEmpty() || given == QLatin1String("default")) ? kPrinter : given;
    m_tab = t;
    m_printerPage->setVisible(false);
    m_terminalPage->setVisible(false);
    m_commonPage->setVisible(false);
    for (TabsListItem* item : std::as_const(m_tabs)) {
        item->_unselect();
    }
    if (m_tabs.contains(t)) {
        m_tabs.value(t)->_select();
    }
    if (isOpen()) {
        // A switch between tabs refills the page without a fade or an event.
        build();
        fillPrinter();
        fillTerminal();
        fillCommon();
        layOut();
        return;
    }
    OptionSubScreen::_show();
    fillPrinter();
    fillTerminal();
    fillCommon();
    layOut();
}

void SetupOptions::screenResize()
{
    const bool bankart = Settings::isOn(SettingsKeys::payment_bankart);
    m_tabs.value(kTerminal)->setVisible(bankart);
    qreal x = Theme::padding * 1.5;
    for (const QString& t : {kPrinter, kTerminal, kCommon}) {
        TabsListItem* item = m_tabs.value(t);
        if (!item->isVisible()) {
            continue;
        }
        item->setPos(x, kTabsTop);
        x += item->size().width() + Theme::spacing;
    }
    m_tabs.value(kPrinter)->_changeText(esc(lang("setup_tab_printer")));
    m_tabs.value(kTerminal)->_changeText(esc(lang("setup_tab_pos_terminal")));
    m_tabs.value(kCommon)->_changeText(esc(lang("setup_tab_common")));
}

void SetupOptions::fillPrinter()
{
    if (m_tab != kPrinter) {
        return;
    }
    titleField()->setText(lang("print_setup_options_title"));
    const QString os = GlobalStore::text(GlobalStore::OS);
    m_offered = printerTypesOffered(os, Settings::isOn(SettingsKeys::payment_bankart));
    for (auto it = m_typeBoxes.cbegin(); it != m_typeBoxes.cend(); ++it) {
        it.value()->_changeText(esc(LangPack::tr(typeLabelKey(it.key(), os))));
        it.value()->setVisible(m_offered.contains(it.key()));
    }
    m_heading->setText(lang("print_setup_options_device_sett_title"));
    m_addressLabel->setText(lang("print_setup_options_lan_address"));
    m_ip->_changeOverlayText(lang("print_setup_options_lan_ip"));
    m_port->_changeOverlayText(lang("print_setup_options_lan_port"));
    m_deviceLabel->setText(lang("print_setup_options_bt_device"));
    m_encodingLabel->setText(lang("encoding_dialog_encoding") + QLatin1Char(':'));
    m_cut->_changeText(esc(lang("print_setup_options_cut_paper")));
    m_drawer->_changeText(esc(lang("print_setup_options_open_drawer")));
    m_save->_changeText(esc(lang("print_setup_options_button_ok")));
    m_cancel->_changeText(esc(lang("print_setup_options_button_cancel")));
    m_test->_changeText(esc(lang("print_setup_options_button_test")));

    m_held.clear();
    for (const auto& [key, fallback] : printerDefaults()) {
        const QString v = Settings::text(key);
        m_held.insert(key, v.isEmpty() ? fallback : v);
    }
    m_ip->_setInputValue(m_held.value(SettingsKeys::printing_LAN_address));
    m_port->_setInputValue(m_held.value(SettingsKeys::printing_LAN_port));
    const QString title = m_held.value(SettingsKeys::printing_BT_title);
    m_device->_changeText(
        esc(title.isEmpty() ? lang("print_setup_options_bt_device_select") : title));
    m_encoding->_changeText(esc(encodingTitle(m_held.value(SettingsKeys::printing_encoding))));
    m_held.value(SettingsKeys::printing_cut_paper) == QLatin1String("1") ? m_cut->_check()
                                                                         : m_cut->_uncheck();
    m_held.value(SettingsKeys::printing_open_drawer) == QLatin1String("1") ? m_drawer->_check()
                                                                           : m_drawer->_uncheck();
    m_printerPage->setVisible(true);
    printerTypeChange(m_held.value(SettingsKeys::printing_type));
    disableSaveButton();
}

void SetupOptions::printerTypeCheckboxTapped(const QString& type)
{
    enableSaveButton();
    printerTypeChange(type);
}

void SetupOptions::printerTypeChange(const QString& type)
{
    m_held.insert(SettingsKeys::printing_type, type);
    for (CustomCheckBox* box : std::as_const(m_typeBoxes)) {
        box->_uncheck();
    }
    // A stored type the system does not offer keeps every box unticked but shows its fields.
    if (m_offered.contains(type)) {
        m_typeBoxes.value(type)->_check();
    }
    layOut();
}

// The menu lays its screens out again on every resize of the stage.
void SetupOptions::layOut()
{
    screenResize();
    qreal y = kPageTop;
    if (m_tab == kPrinter) {
        layOutPrinter(y);
    } else if (m_tab == kTerminal) {
        layOutTerminal(y);
    } else {
        layOutCommon(y);
    }
    const qreal left = Theme::padding * 1.5;
    y += Theme::spacing;
    m_save->setPos(left, y);
    m_cancel->setPos(left + kButtonWidth + Theme::spacing, y);
    m_test->setPos(left + 2 * (kButtonWidth + Theme::spacing), y);
}

void SetupOptions::layOutPrinter(qreal& y)
{
    const QString type = m_held.value(SettingsKeys::printing_type);
    const bool lan = type == QLatin1String("LAN");
    const bool bt = type == QLatin1String("BT");
    const bool terminal = type == QLatin1String("pos_terminal");
    const bool driver = type == QLatin1String("os_driver");
    const bool any = lan || bt || terminal || driver;

    const qreal left = Theme::padding * 1.5;
    for (const QString& t : m_offered) {
        CustomCheckBox* box = m_typeBoxes.value(t);
        box->setPos(left, y);
        y += CustomCheckBox::kBoxSize + Theme::spacing;
    }
    y += Theme::spacing;
    auto place = [&](QGraphicsItem* item, bool shown, qreal height) {
        item->setVisible(shown);
        if (shown) {
            item->setPos(left, y);
            y += height + Theme::spacing;
        }
    };
    place(m_heading, any, 28);
    m_heading->setBox(400, 28);
    m_addressLabel->setVisible(lan);
    m_ip->setVisible(lan);
    m_separator->setVisible(lan);
    m_port->setVisible(lan);
    if (lan) {
        m_addressLabel->setPos(left, y + 12);
        m_addressLabel->setBox(kLabelWidth, 28);
        m_ip->setPos(left + kLabelWidth, y);
        m_ip->setOriginalPos(m_ip->pos());
        m_separator->setPos(left + kLabelWidth + kInputWidth + 4, y + 12);
        m_separator->setBox(12, 28);
        m_port->setPos(left + kLabelWidth + kInputWidth + 20, y);
        m_port->setOriginalPos(m_port->pos());
        y += 56 + Theme::spacing;
    }
    m_deviceLabel->setVisible(bt);
    m_device->setVisible(bt);
    if (bt) {
        m_deviceLabel->setPos(left, y + 14);
        m_deviceLabel->setBox(kLabelWidth, 28);
        m_device->setPos(left + kLabelWidth, y);
        y += 56 + Theme::spacing;
    }
    const bool enc = lan || bt || terminal;
    m_encodingLabel->setVisible(enc);
    m_encoding->setVisible(enc);
    if (enc) {
        m_encodingLabel->setPos(left, y + 14);
        m_encodingLabel->setBox(kLabelWidth, 28);
        m_encoding->setPos(left + kLabelWidth, y);
        y += 56 + Theme::spacing;
    }
    place(m_cut, lan || bt, CustomCheckBox::kBoxSize);
    place(m_drawer, lan || bt || driver, CustomCheckBox::kBoxSize);
}

bool SetupOptions::testOffered() const
{
    if (m_tab == kPrinter) {
        return m_held.value(SettingsKeys::printing_type) != QLatin1String("noprinter");
    }
    if (m_tab == kTerminal) {
        return m_termHeld.value(SettingsKeys::pos_terminal_type) != QLatin1String("noterminal");
    }
    return false;
}

void SetupOptions::enableSaveButton()
{
    m_save->_enable();
    m_test->setVisible(false);
}

void SetupOptions::disableSaveButton()
{
    m_save->_disable();
    m_test->setVisible(testOffered());
}

void SetupOptions::buttonTapped(CustomButton* button)
{
    if (button == m_cancel) {
        _hide();
    } else if (button == m_save) {
        if (m_tab == kPrinter) {
            printerSave();
        } else if (m_tab == kTerminal) {
            posTerminalSave();
        } else {
            commonSave();
        }
    } else if (button == m_test && m_test->isVisible()) {
        if (m_tab == kPrinter) {
            printerTest();
        } else if (m_tab == kTerminal) {
            posTerminalTest();
        }
    }
}

void SetupOptions::printerSave()
{
    if (m_save->_disabled()) {
        return;
    }
    m_held.insert(SettingsKeys::printing_cut_paper,
                  m_cut->_checked() ? QStringLiteral("1") : QStringLiteral("0"));
    m_held.insert(SettingsKeys::printing_open_drawer,
                  m_drawer->_checked() ? QStringLiteral("1") : QStringLiteral("0"));
    const QString type = m_held.value(SettingsKeys::printing_type);
    if (type == QLatin1String("LAN")) {
        const QString address = m_ip->_getInputValue();
        const QString port = m_port->_getInputValue();
        if (address.isEmpty() || port.isEmpty()) {
            m_ip->_showError();
            m_port->_showError();
            return;
        }
        m_held.insert(SettingsKeys::printing_LAN_address, address);
        m_held.insert(SettingsKeys::printing_LAN_port, port);
    } else if (type == QLatin1String("BT") &&
               m_held.value(SettingsKeys::printing_BT_mac).isEmpty()) {
        return;
    }
    for (const auto& entry : printerDefaults()) {
        Settings::_writeLocalSettings(entry.first, m_held.value(entry.first));
    }
    if (type == QLatin1String("BT")) {
        Printing::_btPrinterDisconnect();
    }
    disableSaveButton();
}

void SetupOptions::bluetoothDeviceChange(const QVariantMap& device)
{
    const QString mac = device.value(QStringLiteral("mac")).toString();
    const QString name = deviceTitle(device);
    m_device->_changeText(esc(name));
    if (mac.isEmpty()) {
        return;
    }
    m_held.insert(SettingsKeys::printing_BT_title, name);
    m_held.insert(SettingsKeys::printing_BT_mac, mac);
    enableSaveButton();
}

QString SetupOptions::deviceTitle(const QVariantMap& device)
{
    const QString name = device.value(QStringLiteral("device")).toString();
    if (!name.isEmpty()) {
        return name;
    }
    // Nameless devices would all look alike; the address tells them apart.
    const QString mac = device.value(QStringLiteral("mac")).toString();
    const QString unknown = lang("print_setup_options_bt_device_unknown");
    return mac.isEmpty() ? unknown : unknown + QStringLiteral(" (") + mac + QLatin1Char(')');
}

void SetupOptions::encodingChange(const QVariantMap& option)
{
    const QString value = option.value(QStringLiteral("value")).toString();
    const QString title = option.value(QStringLiteral("title")).toString();
    m_encoding->_changeText(esc(value == QLatin1String("generic") || title.isEmpty()
                                    ? lang("print_setup_options_encoding_none")
                                    : title));
    m_held.insert(SettingsKeys::printing_encoding, value);
    enableSaveButton();
}

void SetupOptions::printerTest()
{
    if (m_testing) {
        return;
    }
    m_testing = true;
    Printing::addEventListener(QStringLiteral("testSuccess"), this,
                               [this](const CustomEvent&) { printerTestSuccess(); });
    Printing::addEventListener(QStringLiteral("testError"), this,
                               [this](const CustomEvent& e) { printerTestError(e); });
    if (PreventTouchOverlay* b = blocker()) {
        b->_activate();
    }
    m_test->_changeText(esc(lang("print_setup_options_button_printing")));
    Clock::setTimeout(
        kTestDelayMs, [] { Printing::_testPrint(); }, this);
}

void SetupOptions::endPrinterTest()
{
    m_testing = false;
    Printing::removeAllListeners(this);
    m_test->_changeText(esc(lang("print_setup_options_button_test")));
    if (PreventTouchOverlay* b = blocker()) {
        b->_deactivate();
    }
}

void SetupOptions::printerTestSuccess()
{
    endPrinterTest();
}

void SetupOptions::printerTestError(const CustomEvent& e)
{
    endPrinterTest();
    // A failed test must not pass for a printed page: say so with the printer type's text.
    QString type = e.params().value(QStringLiteral("type")).toString();
    if (type.isEmpty()) {
        type = Settings::text(SettingsKeys::printing_type);
    }
    // Above the screen, which rises over its siblings at every opening.
    m_msg->bringToFront();
    m_msg->_show(lang("print_dialog_print_error"),
                 LangPack::tr(DocumentPrintDialog::errorTextKey(type)), MsgDialog::LAYOUT_CLOSE);
}

void SetupOptions::fillTerminal()
{
    if (m_tab != kTerminal) {
        return;
    }
    titleField()->setText(lang("pos_terminal_setup_options_title"));
    m_termBoxes.value(QStringLiteral("noterminal"))
        ->_changeText(esc(lang("pos_terminal_setup_options_no_terminal")));
    m_termBoxes.value(QStringLiteral("LAN"))
        ->_changeText(esc(lang("pos_terminal_setup_options_network")));
    m_termHeading->setText(lang("pos_terminal_setup_options_device_sett_title"));
    m_termAddressLabel->setText(lang("pos_terminal_setup_options_lan_address"));
    m_termIp->_changeOverlayText(lang("pos_terminal_setup_options_lan_ip"));
    m_termPort->_changeOverlayText(lang("pos_terminal_setup_options_lan_port"));
    m_slip->_changeText(esc(lang("pos_terminal_setup_options_ecr_slip_print")));
    m_save->_changeText(esc(lang("pos_terminal_setup_options_button_ok")));
    m_cancel->_changeText(esc(lang("pos_terminal_setup_options_button_cancel")));
    m_test->_changeText(esc(lang(m_client ? "pos_terminal_setup_options_button_checking"
                                          : "pos_terminal_setup_options_button_test")));
    m_termHeld.clear();
    for (const auto& [key, fallback] : terminalDefaults()) {
        const QString v = Settings::text(key);
        m_termHeld.insert(key, v.isEmpty() ? fallback : v);
    }
    m_termIp->_setInputValue(m_termHeld.value(SettingsKeys::pos_terminal_LAN_address));
    m_termPort->_setInputValue(m_termHeld.value(SettingsKeys::pos_terminal_LAN_port));
    m_termHeld.value(SettingsKeys::pos_terminal_ecr_slip_print) == QLatin1String("1")
        ? m_slip->_check()
        : m_slip->_uncheck();
    m_terminalPage->setVisible(true);
    posTerminalTypeChange(m_termHeld.value(SettingsKeys::pos_terminal_type));
    disableSaveButton();
}

void SetupOptions::posTerminalTypeChange(const QString& type)
{
    m_termHeld.insert(SettingsKeys::pos_terminal_type, type);
    for (CustomCheckBox* box : std::as_const(m_termBoxes)) {
        box->_uncheck();
    }
    if (CustomCheckBox* box = m_termBoxes.value(type)) {
        box->_check();
    }
    layOut();
}

void SetupOptions::layOutTerminal(qreal& y)
{
    const bool lan = m_termHeld.value(SettingsKeys::pos_terminal_type) == QLatin1String("LAN");
    const qreal left = Theme::padding * 1.5;
    for (const QString& t : {QStringLiteral("noterminal"), QStringLiteral("LAN")}) {
        m_termBoxes.value(t)->setPos(left, y);
        y += CustomCheckBox::kBoxSize + Theme::spacing;
    }
    y += Theme::spacing;
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{
             m_termHeading, m_termAddressLabel, m_termIp, m_termSeparator, m_termPort, m_slip}) {
        item->setVisible(lan);
    }
    if (!lan) {
        return;
    }
    m_termHeading->setPos(left, y);
    m_termHeading->setBox(400, 28);
    y += 28 + Theme::spacing;
    m_termAddressLabel->setPos(left, y + 12);
    m_termAddressLabel->setBox(kLabelWidth, 28);
    m_termIp->setPos(left + kLabelWidth, y);
    m_termIp->setOriginalPos(m_termIp->pos());
    m_termSeparator->setPos(left + kLabelWidth + kInputWidth + 4, y + 12);
    m_termSeparator->setBox(12, 28);
    m_termPort->setPos(left + kLabelWidth + kInputWidth + 20, y);
    m_termPort->setOriginalPos(m_termPort->pos());
    y += 56 + Theme::spacing;
    m_slip->setPos(left, y);
    y += CustomCheckBox::kBoxSize + Theme::spacing;
}

void SetupOptions::posTerminalSave()
{
    if (m_save->_disabled()) {
        return;
    }
    m_termHeld.insert(SettingsKeys::pos_terminal_ecr_slip_print, flag(m_slip->_checked()));
    if (m_termHeld.value(SettingsKeys::pos_terminal_type) == QLatin1String("LAN")) {
        const QString address = m_termIp->_getInputValue();
        const QString port = m_termPort->_getInputValue();
        if (address.isEmpty() || port.isEmpty()) {
            m_termIp->_showError();
            m_termPort->_showError();
            return;
        }
        m_termHeld.insert(SettingsKeys::pos_terminal_LAN_address, address);
        m_termHeld.insert(SettingsKeys::pos_terminal_LAN_port, port);
    }
    for (const auto& entry : terminalDefaults()) {
        Settings::_writeLocalSettings(entry.first, m_termHeld.value(entry.first));
    }
    disableSaveButton();
}

void SetupOptions::posTerminalTest()
{
    if (m_client) {
        return;
    }
    m_client = PaymentBankart::create();
    m_client->addEventListener(QStringLiteral("bankartComplete"), this,
                               [this](const CustomEvent&) { posTerminalTestSuccess(); });
    m_client->addEventListener(QStringLiteral("bankartError"), this,
                               [this](const CustomEvent& e) { posTerminalTestError(e); });
    m_client->addEventListener(QStringLiteral("bankartConnectError"), this,
                               [this](const CustomEvent& e) { posTerminalTestError(e); });
    if (PreventTouchOverlay* b = blocker()) {
        b->_activate();
    }
    m_test->_changeText(esc(lang("pos_terminal_setup_options_button_checking")));
    std::weak_ptr<PaymentBankart> weak = m_client;
    Clock::setTimeout(
        kTestDelayMs,
        [weak] {
            if (auto client = weak.lock()) {
                client->_test();
            }
        },
        this);
}

void SetupOptions::endTerminalTest()
{
    // The client is dispatching this outcome: keep it alive until the loop comes round.
    std::shared_ptr<PaymentBankart> done = std::move(m_client);
    done->dispatcher().removeAllListeners(this);
    Clock::setTimeout(
        0, [done] {}, this);
    if (m_tab == kTerminal) {
        m_test->_changeText(esc(lang("pos_terminal_setup_options_button_test")));
    }
    if (PreventTouchOverlay* b = blocker()) {
        b->_deactivate();
    }
}

void SetupOptions::posTerminalTestSuccess()
{
    endTerminalTest();
}

void SetupOptions::posTerminalTestError(const CustomEvent& e)
{
    endTerminalTest();
    // A failed link test must not look like a passed one: the terminal's words, or the link's.
    const QString msg = e.params().value(QStringLiteral("terminal_msg")).toString();
    // Above the screen, which rises over its siblings at every opening.
    m_msg->bringToFront();
    m_msg->_show(lang("print_dialog_pos_terminal_error_title"),
                 msg.isEmpty() ? lang("print_dialog_connect_error_lan") : esc(msg),
                 MsgDialog::LAYOUT_CLOSE);
}

void SetupOptions::fillCommon()
{
    if (m_tab != kCommon) {
        return;
    }
    titleField()->setText(lang("setup_options_title"));
    m_hideKeyboard->_changeText(esc(lang("setup_options_hide_virtual_keyboard")));
    m_hideMouse->_changeText(esc(lang("setup_options_hide_mouse")));
    m_zoomLabel->setText(lang("setup_options_zoom") + QLatin1Char(':'));
    m_zoom->_changeOverlayText(lang("setup_options_zoom_percents"));
    m_save->_changeText(esc(lang("setup_options_button_ok")));
    m_cancel->_changeText(esc(lang("setup_options_button_cancel")));
    const QString os = GlobalStore::text(GlobalStore::OS);
    // MacOS has no on-screen keyboard to hide.
    const bool keyboard = os == QLatin1String("Windows");
    const bool mouse = keyboard || os == QLatin1String("MacOS");
    m_hideKeyboard->setVisible(keyboard);
    m_hideMouse->setVisible(mouse);
    keyboard&& Settings::isOn(SettingsKeys::hide_virtual_keyboard) ? m_hideKeyboard->_check()
                                                                   : m_hideKeyboard->_uncheck();
    mouse&& Settings::isOn(SettingsKeys::hide_mouse) ? m_hideMouse->_check()
                                                     : m_hideMouse->_uncheck();
    if (Settings::_local_data().contains(SettingsKeys::zoom)) {
        m_zoom->_setInputValue(Settings::text(SettingsKeys::zoom));
    } else {
        m_zoom->_setInputValue(os == QLatin1String("Linux") ? QStringLiteral("90")
                                                            : QStringLiteral("100"));
    }
    m_commonPage->setVisible(true);
    disableSaveButton();
}

void SetupOptions::layOutCommon(qreal& y)
{
    const qreal left = Theme::padding * 1.5;
    for (CustomCheckBox* box : {m_hideKeyboard, m_hideMouse}) {
        if (box->isVisible()) {
            box->setPos(left, y);
            y += CustomCheckBox::kBoxSize + Theme::spacing;
        }
    }
    m_zoomLabel->setPos(left, y + 14);
    m_zoomLabel->setBox(kLabelWidth, 28);
    m_zoom->setPos(left + kLabelWidth, y);
    m_zoom->setOriginalPos(m_zoom->pos());
    y += 56 + Theme::spacing;
}

QString SetupOptions::zoomToStore(const QString& typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    if (!ok || value == 0) {
        return {};
    }
    if (value < kZoomMin) {
        return QString::number(kZoomMin);
    }
    if (value > kZoomMax) {
        return QString::number(kZoomMax);
    }
    return typed;
}

void SetupOptions::commonSave()
{
    if (m_save->_disabled()) {
        return;
    }
    const bool hideKeyboard = m_hideKeyboard->_checked();
    const bool hideMouse = m_hideMouse->_checked();
    const QString zoom = zoomToStore(m_zoom->_getInputValue());
    if (zoom.isEmpty()) {
        m_zoom->_showError();
        return;
    }
    Settings::_writeLocalSettings(SettingsKeys::hide_virtual_keyboard, flag(hideKeyboard));
    Settings::_writeLocalSettings(SettingsKeys::hide_mouse, flag(hideMouse));
    Settings::_writeLocalSettings(SettingsKeys::zoom, zoom);
    GlobalStore::setObject(
        GlobalStore::VKEYBOARD_NORMAL,
        hideKeyboard ? nullptr : GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL_HIDDEN));
    AppServices::setPointerHidden(hideMouse);
    if (Stage* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->dispatchEvent(Stage::RESIZE);
    }
    m_zoom->_setInputValue(zoom);
    disableSaveButton();
}
