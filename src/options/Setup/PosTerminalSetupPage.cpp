/*
 * Edits the payment terminal settings and runs a link test. fill() loads the stored values into
 * m_held, the page's working copy, and posTerminalSave() writes that copy back. A tapped type goes
 * into m_held at once, and the layout and testOffered() follow it before any save; the address,
 * port and slip flag are taken from the widgets only at a save. A test creates a client in
 * m_client, which also marks the test as running, and both outcomes end in endTerminalTest().
 */
#include "options/Setup/PosTerminalSetupPage.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/WhileAlive.h"
#include "options/Setup/LanAddressRow.h"
#include "options/SetupOptions.h"
#include "peripherals/Bankart/PaymentBankart.h"
#include "platform/Clock.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/MsgDialog.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

// The same list serves the load in fill() and the store in posTerminalSave(), so a key added here
// takes part in both. It is built at the first call, so it does not depend on the order in which
// static objects are initialised.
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

} // namespace

PosTerminalSetupPage::PosTerminalSetupPage(SetupOptions* screen)
    : SetupPage(QStringLiteral("pos_terminal_page_mc"), screen)
{
    // The type string serves as part of the box's name, as its key in m_boxes and as the stored
    // value: "LAN" makes "terminal_LAN_mc".
    for (const QString& type : {QStringLiteral("noterminal"), QStringLiteral("LAN")}) {
        auto* box = new CustomCheckBox(QStringLiteral("terminal_") + type + QStringLiteral("_mc"),
                                       0, true, this);
        box->addEventListener(
            CustomCheckBox::CHECKBOX_TAPPED, this,
            [this, type](const CustomEvent&) { posTerminalTypeCheckboxTapped(type); });
        m_boxes.insert(type, box);
    }
    m_heading = label(this, QStringLiteral("heading_txt"), true);
    m_address = std::make_unique<LanAddressRow>(this);
    m_slip = new CustomCheckBox(QStringLiteral("ecr_slip_print_mc"), 0, true, this);
    m_slip->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                             [this](const CustomEvent&) { this->screen()->enableSaveButton(); });
    setVisible(false);
}

PosTerminalSetupPage::~PosTerminalSetupPage()
{
    // A test may still be running, and its listeners capture this page, so they have to go with
    // it.
    if (m_client) {
        m_client->dispatcher().removeAllListeners(this);
    }
}

CustomLoginInput* PosTerminalSetupPage::terminalIpInput() const
{
    return m_address->address();
}

CustomLoginInput* PosTerminalSetupPage::terminalPortInput() const
{
    return m_address->port();
}

void PosTerminalSetupPage::fill()
{
    SetupOptions* s = screen();
    s->titleField()->setText(lang("pos_terminal_setup_options_title"));
    m_boxes.value(QStringLiteral("noterminal"))
        ->_changeText(esc(lang("pos_terminal_setup_options_no_terminal")));
    m_boxes.value(QStringLiteral("LAN"))
        ->_changeText(esc(lang("pos_terminal_setup_options_network")));
    m_heading->setText(lang("pos_terminal_setup_options_device_sett_title"));
    m_address->setTexts(lang("pos_terminal_setup_options_lan_address"),
                        lang("pos_terminal_setup_options_lan_ip"),
                        lang("pos_terminal_setup_options_lan_port"));
    m_slip->_changeText(esc(lang("pos_terminal_setup_options_ecr_slip_print")));
    s->saveButton()->_changeText(esc(lang("pos_terminal_setup_options_button_ok")));
    s->cancelButton()->_changeText(esc(lang("pos_terminal_setup_options_button_cancel")));
    // The page can be filled again during a test, so the button's text follows m_client.
    s->testButton()->_changeText(esc(lang(m_client ? "pos_terminal_setup_options_button_checking"
                                                   : "pos_terminal_setup_options_button_test")));
    // Replaces the whole working copy, so changes that were not saved are dropped at each fill.
    m_held = heldFromStore(terminalDefaults());
    m_address->setValues(m_held.value(SettingsKeys::pos_terminal_LAN_address),
                         m_held.value(SettingsKeys::pos_terminal_LAN_port));
    m_held.value(SettingsKeys::pos_terminal_ecr_slip_print) == QLatin1String("1")
        ? m_slip->_check()
        : m_slip->_uncheck();
    setVisible(true);
    // Has to follow the load of m_held, as the layout this call starts depends on the held type.
    posTerminalTypeChange(m_held.value(SettingsKeys::pos_terminal_type));
}

// Only a tap enables Save; fill() calls posTerminalTypeChange() directly, so loading a stored type
// does not count as a change.
void PosTerminalSetupPage::posTerminalTypeCheckboxTapped(const QString& type)
{
    screen()->enableSaveButton();
    posTerminalTypeChange(type);
}

void PosTerminalSetupPage::posTerminalTypeChange(const QString& type)
{
    m_held.insert(SettingsKeys::pos_terminal_type, type);
    // Unticking all and then ticking one makes the boxes act as a single choice, and a tap on the
    // ticked box leaves it ticked.
    for (CustomCheckBox* box : std::as_const(m_boxes)) {
        box->_uncheck();
    }
    // A stored type without a box gives null here, and both boxes stay unticked.
    if (CustomCheckBox* box = m_boxes.value(type)) {
        box->_check();
    }
    screen()->layOut();
}

void PosTerminalSetupPage::layOutPage(qreal& y)
{
    const bool lan = m_held.value(SettingsKeys::pos_terminal_type) == QLatin1String("LAN");
    for (const QString& t : {QStringLiteral("noterminal"), QStringLiteral("LAN")}) {
        m_boxes.value(t)->setPos(kLeft, y);
        y += CustomCheckBox::kBoxSize + Theme::spacing;
    }
    y += Theme::spacing;
    m_heading->setVisible(lan);
    m_slip->setVisible(lan);
    if (!lan) {
        // Hides the address row and leaves y where it is.
        m_address->place(false, y);
        return;
    }
    m_heading->setPos(kLeft, y);
    m_heading->setBox(400, 28);
    y += 28 + Theme::spacing;
    // No column is passed, so the row sizes it from its own label.
    m_address->place(true, y);
    m_slip->setPos(kLeft, y);
    y += CustomCheckBox::kBoxSize + Theme::spacing;
}

// Goes by the held type, so the answer changes with a tap, before anything is saved.
bool PosTerminalSetupPage::testOffered() const
{
    return m_held.value(SettingsKeys::pos_terminal_type) != QLatin1String("noterminal");
}

void PosTerminalSetupPage::posTerminalSave()
{
    if (screen()->saveButton()->_disabled()) {
        return;
    }
    m_held.insert(SettingsKeys::pos_terminal_ecr_slip_print, flag(m_slip->_checked()));
    // With "noterminal" the inputs are not read, and the held address and port go back to the
    // store as they were loaded. With "LAN" an empty input stops the save before anything is
    // written and leaves Save enabled.
    if (m_held.value(SettingsKeys::pos_terminal_type) == QLatin1String("LAN") &&
        !m_address->take(m_held, SettingsKeys::pos_terminal_LAN_address,
                         SettingsKeys::pos_terminal_LAN_port)) {
        return;
    }
    storeHeld(terminalDefaults(), m_held);
    screen()->disableSaveButton();
}

void PosTerminalSetupPage::posTerminalTest()
{
    // One test at a time: a second call would replace the client whose outcome is still awaited.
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
    // Has to be matched by the block(false) in endTerminalTest(), which both outcomes reach.
    PreventTouchOverlay::block(true);
    screen()->testButton()->_changeText(esc(lang("pos_terminal_setup_options_button_checking")));
    // The short wait goes back to the event loop, so the new button text can be drawn before the
    // test starts. The timer gets a weak pointer and so does not keep the client alive by itself.
    Clock::setTimeout(
        kTestDelayMs,
        whileAliveCall(std::weak_ptr<PaymentBankart>(m_client), &PaymentBankart::_test), this);
}

void PosTerminalSetupPage::endTerminalTest()
{
    // The client is dispatching this outcome: keep it alive until the loop comes round.
    std::shared_ptr<PaymentBankart> done = std::move(m_client);
    // The move has already emptied m_client, so a further outcome of this test must not come back
    // here; without listeners it cannot.
    done->dispatcher().removeAllListeners(this);
    // The empty function matters for its capture, a copy of the pointer that holds the client
    // until the timer lets go of it.
    Clock::setTimeout(
        0, [done] {}, this);
    // The test button belongs to the screen and not to this page, so its text is left alone while
    // another tab is showing.
    if (screen()->currentTab() == QLatin1String("pos_terminal")) {
        screen()->testButton()->_changeText(esc(lang("pos_terminal_setup_options_button_test")));
    }
    PreventTouchOverlay::block(false);
}

// A passed test opens no dialog; the button's text changes back and touch is unblocked.
void PosTerminalSetupPage::posTerminalTestSuccess()
{
    endTerminalTest();
}

void PosTerminalSetupPage::posTerminalTestError(const CustomEvent& e)
{
    // Comes first so that touch is unblocked before a dialog appears that the user has to close.
    endTerminalTest();
    // A failed link test must not look like a passed one: the terminal's words, or the link's.
    const QString msg = e.params().value(QStringLiteral("terminal_msg")).toString();
    MsgDialog* dialog = screen()->msgDialog();
    // Above the screen, which rises over its siblings at every opening.
    dialog->bringToFront();
    // The terminal's own message is escaped because it comes from outside the language texts; an
    // empty one is replaced by the general connection text.
    dialog->_show(lang("print_dialog_pos_terminal_error_title"),
                  msg.isEmpty() ? lang("print_dialog_connect_error_lan") : esc(msg),
                  MsgDialog::LAYOUT_CLOSE);
}
