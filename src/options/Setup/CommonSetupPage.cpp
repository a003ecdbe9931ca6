/*
 * Fills, lays out and saves a settings tab with two tick boxes and a zoom input. fill() loads the
 * stored values into the widgets and shows the page, layOutPage() stacks what is visible, and
 * commonSave() reads the widgets back, checks the zoom, writes the settings and applies them. The
 * widgets themselves hold the unsaved state. A tap on a box or on the zoom input enables the
 * screen's Save button, and a finished save disables it again.
 */
#include "options/Setup/CommonSetupPage.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/SetupOptions.h"
#include "platform/AppServices.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

CommonSetupPage::CommonSetupPage(SetupOptions* screen)
    : SetupPage(QStringLiteral("common_page_mc"), screen)
{
    m_hideKeyboard = new CustomCheckBox(QStringLiteral("hide_virtual_keyboard_mc"), 0, true, this);
    m_hideMouse = new CustomCheckBox(QStringLiteral("hide_mouse_mc"), 0, true, this);
    m_zoomLabel = label(this, QStringLiteral("zoom_txt"));
    m_zoom = new CustomLoginInput(QStringLiteral("zoom_mc"), kInputWidth / 2, {}, this);
    m_zoom->addEventListener(DisplayObject::CLICK, this,
                             [this](const CustomEvent&) { this->screen()->enableSaveButton(); });
    for (CustomCheckBox* box : {m_hideKeyboard, m_hideMouse}) {
        box->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                              [this](const CustomEvent&) { this->screen()->enableSaveButton(); });
    }
    setVisible(false);
}

void CommonSetupPage::fill()
{
    SetupOptions* s = screen();
    s->titleField()->setText(lang("setup_options_title"));
    m_hideKeyboard->_changeText(esc(lang("setup_options_hide_virtual_keyboard")));
    m_hideMouse->_changeText(esc(lang("setup_options_hide_mouse")));
    m_zoomLabel->setText(lang("setup_options_zoom") + QLatin1Char(':'));
    m_zoom->_changeOverlayText(lang("setup_options_zoom_percents"));
    s->saveButton()->_changeText(esc(lang("setup_options_button_ok")));
    s->cancelButton()->_changeText(esc(lang("setup_options_button_cancel")));
    const QString os = GlobalStore::text(GlobalStore::OS);
    // MacOS has no on-screen keyboard to hide.
    const bool keyboard = os == QLatin1String("Windows");
    // Windows shows both boxes, MacOS just this one, and other systems neither.
    const bool mouse = keyboard || os == QLatin1String("MacOS");
    m_hideKeyboard->setVisible(keyboard);
    m_hideMouse->setVisible(mouse);
    // A box the system does not offer is unticked whatever is stored, so the next save writes it
    // as off.
    keyboard&& Settings::isOn(SettingsKeys::hide_virtual_keyboard) ? m_hideKeyboard->_check()
                                                                   : m_hideKeyboard->_uncheck();
    mouse&& Settings::isOn(SettingsKeys::hide_mouse) ? m_hideMouse->_check()
                                                     : m_hideMouse->_uncheck();
    // Tests for the key, so a stored zoom is shown as it stands; the default chosen below stays in
    // the input until a save writes it.
    if (Settings::_local_data().contains(SettingsKeys::zoom)) {
        m_zoom->_setInputValue(Settings::text(SettingsKeys::zoom));
    } else {
        m_zoom->_setInputValue(os == QLatin1String("Linux") ? QStringLiteral("90")
                                                            : QStringLiteral("100"));
    }
    setVisible(true);
}

void CommonSetupPage::layOutPage(qreal& y)
{
    for (CustomCheckBox* box : {m_hideKeyboard, m_hideMouse}) {
        // Qt reports the children of a hidden item as hidden, so the page must be visible by now
        // for its boxes to get a place. A skipped box leaves no gap.
        if (box->isVisible()) {
            box->setPos(kLeft, y);
            y += CustomCheckBox::kBoxSize + Theme::spacing;
        }
    }
    // The 28-unit label sits in the middle of the 56-unit row: (56 - 28) / 2 = 14.
    m_zoomLabel->setPos(kLeft, y + 14);
    const qreal column = labelColumn({m_zoomLabel});
    m_zoomLabel->setBox(column, 28);
    m_zoom->setPos(kLeft + column, y);
    m_zoom->setOriginalPos(m_zoom->pos());
    y += 56 + Theme::spacing;
}

// Clamps a number to the limits and returns one inside them as typed: "30" gives "50", "250" gives
// "200", "99.5" stays "99.5".
QString CommonSetupPage::zoomToStore(const QString& typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // Zero is refused and not raised to the minimum: "0" and "abc" give an empty string, while "1"
    // gives "50".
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

void CommonSetupPage::commonSave()
{
    if (screen()->saveButton()->_disabled()) {
        return;
    }
    const bool hideKeyboard = m_hideKeyboard->_checked();
    const bool hideMouse = m_hideMouse->_checked();
    const QString zoom = zoomToStore(m_zoom->_getInputValue());
    // Comes before the first write, so a refused zoom leaves all three settings as they were and
    // Save enabled.
    if (zoom.isEmpty()) {
        m_zoom->_showError();
        return;
    }
    Settings::_writeLocalSettings(SettingsKeys::hide_virtual_keyboard, flag(hideKeyboard));
    Settings::_writeLocalSettings(SettingsKeys::hide_mouse, flag(hideMouse));
    Settings::_writeLocalSettings(SettingsKeys::zoom, zoom);
    // Hiding empties this slot and showing refills it from VKEYBOARD_NORMAL_HIDDEN, so that second
    // slot has to keep the object meanwhile.
    GlobalStore::setObject(
        GlobalStore::VKEYBOARD_NORMAL,
        hideKeyboard ? nullptr : GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL_HIDDEN));
    AppServices::setPointerHidden(hideMouse);
    // Sent after the writes, so a listener that reads the zoom setting finds the new value.
    if (Stage* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->dispatchEvent(Stage::RESIZE);
    }
    // Shows what was stored, which a clamp may have changed from what was typed.
    m_zoom->_setInputValue(zoom);
    screen()->disableSaveButton();
}
