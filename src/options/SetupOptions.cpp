/*
 * Runs the tabbed setup screen. A tab tap or an outside call goes through _show(), which picks the
 * page, fills it from the store, resets the buttons and lays everything out. Pages call back to
 * enable or disable Save, and button taps go to whichever page is current at that moment. The name
 * in m_tab decides that page, so it has to be set before anything is filled, placed or asked about
 * Test.
 */
#include "options/SetupOptions.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/BluetoothDialog/BluetoothDialog.h"
#include "options/EncodingDialog/EncodingDialog.h"
#include "options/Setup/CommonSetupPage.h"
#include "options/Setup/PosTerminalSetupPage.h"
#include "options/Setup/PrinterSetupPage.h"
#include "options/Setup/TabsListItem.h"
#include "shell/CustomButton.h"
#include "shell/MsgDialog.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kTabsTop = 56;
constexpr qreal kPageTop = 130;
constexpr qreal kButtonWidth = 180;
constexpr qreal kLeft = Theme::padding * 1.5;

const QString kPrinter = QStringLiteral("printer");
const QString kTerminal = QStringLiteral("pos_terminal");
const QString kCommon = QStringLiteral("common");

QString tabLabel(const char* key)
{
    return LangPack::escapeMarkup(LangPack::tr(QString::fromLatin1(key)));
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
        // The name is captured by value, because the loop's list is gone by the time a tap
        // arrives.
        item->onClick(this, [this, t] { tabTapped(t); });
        m_tabs.insert(t, item);
    }

    // The pickers come first: the printer page listens to them from its construction.
    m_bluetooth = new BluetoothDialog(this);
    m_encodings = new EncodingDialog(this);
    m_bluetooth->_hide(true);
    m_encodings->_hide(true);

    m_printer = new PrinterSetupPage(this);
    m_terminal = new PosTerminalSetupPage(this);
    m_common = new CommonSetupPage(this);

    m_save = new CustomButton(QStringLiteral("button_ok_mc"), QSizeF(kButtonWidth, 56),
                              CustomButton::Look::Primary, true, 4, this);
    m_cancel = new CustomButton(QStringLiteral("button_cancel_mc"), QSizeF(kButtonWidth, 56),
                                CustomButton::Look::Neutral, true, 4, this);
    m_test = new CustomButton(QStringLiteral("button_test_mc"), QSizeF(kButtonWidth, 56),
                              CustomButton::Look::Accent, true, 4, this);
    // Save hears taps while disabled too; the page's save ignores them then.
    for (CustomButton* b : {m_save, m_cancel, m_test}) {
        b->addEventListener(DisplayObject::CLICK, this,
                            [this, b](const CustomEvent&) { buttonTapped(b); });
    }
}

SetupOptions::~SetupOptions() = default;

TabsListItem* SetupOptions::tab(const QString& name) const
{
    return m_tabs.value(name);
}

SetupPage* SetupOptions::currentPage() const
{
    if (m_tab == kPrinter) {
        return m_printer;
    }
    if (m_tab == kTerminal) {
        return m_terminal;
    }
    // Any other name lands here, as does the empty one m_tab holds before the first showing.
    return m_common;
}

void SetupOptions::_show()
{
    _show(QStringLiteral("default"));
}

void SetupOptions::tabTapped(const QString& tab)
{
    _show(tab);
}

void SetupOptions::_show(const QString& given)
{
    screenResize();
    // Empty and "default" both open the printer tab. An unknown name is kept as given: it
    // highlights no tab, and currentPage() answers with the common page.
    m_tab = (given.isEmpty() || given == QLatin1String("default")) ? kPrinter : given;
    for (SetupPage* page : std::initializer_list<SetupPage*>{m_printer, m_terminal, m_common}) {
        page->setVisible(false);
    }
    for (TabsListItem* item : std::as_const(m_tabs)) {
        item->_unselect();
    }
    if (m_tabs.contains(m_tab)) {
        m_tabs.value(m_tab)->_select();
    }
    // A switch between tabs refills the page without a fade or an event.
    if (!isOpen()) {
        OptionSubScreen::_show();
    }
    currentPage()->fill();
    // Has to follow fill(): a change reported while the controls were being set would leave Save
    // enabled, and Test is to be judged on the freshly loaded values.
    disableSaveButton();
    layOut();
}

void SetupOptions::screenResize()
{
    const bool bankart = Settings::isOn(SettingsKeys::payment_bankart);
    // Settled before the loop below, which gives a hidden tab no room: with the setting off, the
    // common tab moves up to stand right after the printer tab.
    m_tabs.value(kTerminal)->setVisible(bankart);
    qreal x = kLeft;
    for (const QString& t : {kPrinter, kTerminal, kCommon}) {
        TabsListItem* item = m_tabs.value(t);
        // In Qt a child of a hidden item also reports itself as not visible, so a pass made while
        // the screen is hidden places no tabs. The layOut() at the end of _show() repeats the pass
        // once the screen has been opened.
        if (!item->isVisible()) {
            continue;
        }
        item->setPos(x, kTabsTop);
        x += item->size().width() + Theme::spacing;
    }
    m_tabs.value(kPrinter)->_changeText(tabLabel("setup_tab_printer"));
    m_tabs.value(kTerminal)->_changeText(tabLabel("setup_tab_pos_terminal"));
    m_tabs.value(kCommon)->_changeText(tabLabel("setup_tab_common"));
}

// The menu lays its screens out again on every resize of the stage.
void SetupOptions::layOut()
{
    screenResize();
    qreal y = kPageTop;
    // The page moves y below its last control, so the button row follows the height of the page's
    // current fields.
    currentPage()->layOutPage(y);
    y += Theme::spacing;
    m_save->setPos(kLeft, y);
    m_cancel->setPos(kLeft + kButtonWidth + Theme::spacing, y);
    // Test stands last in the row, so hiding it leaves no hole between the other two buttons.
    m_test->setPos(kLeft + 2 * (kButtonWidth + Theme::spacing), y);
}

void SetupOptions::closed()
{
    // A picker left open must not come back over the next opening's fresh page.
    m_bluetooth->_hide(true);
    m_encodings->_hide(true);
}

void SetupOptions::enableSaveButton()
{
    m_save->_enable();
    m_test->setVisible(false);
}

void SetupOptions::disableSaveButton()
{
    m_save->_disable();
    m_test->setVisible(currentPage()->testOffered());
}

void SetupOptions::buttonTapped(CustomButton* button)
{
    if (button == m_cancel) {
        // The page is not told: its unsaved values are dropped when the next showing fills it
        // again.
        _hide();
    } else if (button == m_save) {
        currentPage()->save();
    } else if (button == m_test && m_test->isVisible()) {
        currentPage()->test();
    }
}
