/*
 * Creates the four widgets of an address row on a setup page and moves text between them and the
 * page. A page gives the row its texts and values when it fills, calls place() at each layout, and
 * calls take() when it saves, which copies the inputs into the page's held settings. The row does
 * not write to the settings store itself.
 */
#include "options/Setup/LanAddressRow.h"

#include "options/Setup/SetupPage.h"
#include "options/SetupOptions.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

LanAddressRow::LanAddressRow(SetupPage* page)
{
    m_label = SetupPage::label(page, QStringLiteral("lan_address_txt"));
    m_address = new CustomLoginInput(QStringLiteral("ip_mc"), SetupPage::kInputWidth, {}, page);
    m_separator = SetupPage::label(page, QStringLiteral("separator_txt"));
    m_separator->setText(QStringLiteral(":"));
    m_port = new CustomLoginInput(QStringLiteral("port_mc"), SetupPage::kInputWidth / 2, {}, page);
    // A tap, or the focus (which the input reports as a tap), is a change even without typing.
    for (CustomLoginInput* in : {m_address, m_port}) {
        // The handler captures the page and not the row, so it does not depend on the row object
        // being alive.
        in->addEventListener(DisplayObject::CLICK, page,
                             [page](const CustomEvent&) { page->screen()->enableSaveButton(); });
    }
}

void LanAddressRow::setTexts(const QString& label, const QString& addressHint,
                             const QString& portHint)
{
    m_label->setText(label);
    m_address->_changeOverlayText(addressHint);
    m_port->_changeOverlayText(portHint);
}

void LanAddressRow::setValues(const QString& address, const QString& port)
{
    m_address->_setInputValue(address);
    m_port->_setInputValue(port);
}

void LanAddressRow::place(bool shown, qreal& y, qreal column)
{
    // The items are children of the page, not of a common row item, so each has to be shown or
    // hidden by itself.
    for (QGraphicsItem* item :
         std::initializer_list<QGraphicsItem*>{m_label, m_address, m_separator, m_port}) {
        item->setVisible(shown);
    }
    // A hidden row leaves y alone, and the next row moves up into its place.
    if (!shown) {
        return;
    }
    // With no column given the row measures its own label; a page with several labelled rows
    // passes a shared column so that the inputs line up.
    if (column <= 0) {
        column = SetupPage::labelColumn({m_label});
    }
    constexpr qreal left = SetupPage::kLeft;
    const qreal input = SetupPage::kLeft + column;
    m_label->setPos(left, y + 12);
    m_label->setBox(column, 28);
    m_address->setPos(input, y);
    m_address->setOriginalPos(m_address->pos());
    m_separator->setPos(input + SetupPage::kInputWidth + 4, y + 12);
    m_separator->setBox(12, 28);
    // The 20 units after the address input are a gap of 4, the separator's 12 and another gap of
    // 4.
    m_port->setPos(input + SetupPage::kInputWidth + 20, y);
    m_port->setOriginalPos(m_port->pos());
    y += 56 + Theme::spacing;
}

bool LanAddressRow::take(QHash<QString, QString>& held, const QString& addressKey,
                         const QString& portKey) const
{
    const QString address = m_address->_getInputValue();
    const QString port = m_port->_getInputValue();
    // Both inputs are checked before the first insert, so a new address is never held with an old
    // port.
    if (address.isEmpty() || port.isEmpty()) {
        m_address->_showError();
        m_port->_showError();
        return false;
    }
    held.insert(addressKey, address);
    held.insert(portKey, port);
    return true;
}
