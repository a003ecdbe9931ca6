#pragma once

#include "options/OptionSubScreen.h"

#include <QHash>

class BluetoothDialog;
class CommonSetupPage;
class CustomButton;
class EncodingDialog;
class MsgDialog;
class PosTerminalSetupPage;
class PrinterSetupPage;
class SetupPage;
class TabsListItem;

// The setup screen: the device's own settings, never from the back office, on three tabs, one
// page each (Printer, POS terminal, Other). Every showing fills the current page from the
// store. The screen keeps the Save, Cancel and Test buttons under the page and their rule:
// Save is enabled by any change; Test shows only while the page shows the stored values, which
// the test uses. The printer page's two pickers (paired devices, encodings) live here, over the
// whole screen while open.
class SetupOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    SetupOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);
    ~SetupOptions() override;

    void _show() override;
    void _show(const QString& tab);
    void screenResize();
    // Places the tabs, the current page and the buttons under it; pages call it on a change
    // of their fields, the menu on every resize.
    void layOut() override;

    void enableSaveButton();
    void disableSaveButton();

    QString currentTab() const { return m_tab; }
    TabsListItem* tab(const QString& name) const;
    PrinterSetupPage* printerPage() const { return m_printer; }
    PosTerminalSetupPage* posTerminalPage() const { return m_terminal; }
    CommonSetupPage* commonPage() const { return m_common; }
    BluetoothDialog* bluetoothDialog() const { return m_bluetooth; }
    EncodingDialog* encodingDialog() const { return m_encodings; }
    CustomButton* saveButton() const { return m_save; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* testButton() const { return m_test; }
    MsgDialog* msgDialog() const { return m_msg; }

protected:
    void closed() override;

private:
    void tabTapped(const QString& tab);
    void buttonTapped(CustomButton* button);
    SetupPage* currentPage() const;

    MsgDialog* m_msg = nullptr;
    QString m_tab;
    QHash<QString, TabsListItem*> m_tabs;
    BluetoothDialog* m_bluetooth = nullptr;
    EncodingDialog* m_encodings = nullptr;
    PrinterSetupPage* m_printer = nullptr;
    PosTerminalSetupPage* m_terminal = nullptr;
    CommonSetupPage* m_common = nullptr;
    CustomButton* m_save = nullptr;
    CustomButton* m_cancel = nullptr;
    CustomButton* m_test = nullptr;
};
