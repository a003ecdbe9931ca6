#pragma once

#include "options/OptionSubScreen.h"

#include <QHash>
#include <QStringList>

#include <memory>

class CustomButton;
class CustomCheckBox;
class CustomEvent;
class CustomLoginInput;
class MsgDialog;
class PaymentBankart;
class TabsListItem;
class TextField;

// The setup screen: the device's own settings, never from the back office, on three tabs. The
// Printer tab picks the printer type and its fields and prints a test page; the POS terminal tab
// sets the card terminal's address and tests the link; the Other tab sets the pointer, the
// on-screen keyboard and the zoom. Every showing fills the page from the store. Save is enabled
// by any change; Test shows only while the page shows the stored values, which the test uses.
class SetupOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    static constexpr qint64 kTestDelayMs = 100;
    static constexpr int kZoomMin = 50;
    static constexpr int kZoomMax = 200;

    SetupOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent = nullptr);
    ~SetupOptions() override;

    void _show() override;
    void _show(const QString& tab);
    void screenResize();

    // The printer types this system offers, in their order.
    static QStringList printerTypesOffered(const QString& os, bool bankart);
    static QString encodingTitle(const QString& value);
    // A device's name, or for a nameless one "Unknown device" with its address.
    static QString deviceTitle(const QVariantMap& device);

    QString currentTab() const { return m_tab; }
    TabsListItem* tab(const QString& name) const;
    CustomCheckBox* printerTypeBox(const QString& type) const { return m_typeBoxes.value(type); }
    CustomLoginInput* ipInput() const { return m_ip; }
    CustomLoginInput* portInput() const { return m_port; }
    CustomButton* deviceButton() const { return m_device; }
    CustomButton* encodingButton() const { return m_encoding; }
    CustomCheckBox* cutPaperBox() const { return m_cut; }
    CustomCheckBox* openDrawerBox() const { return m_drawer; }
    CustomButton* saveButton() const { return m_save; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* testButton() const { return m_test; }
    MsgDialog* msgDialog() const { return m_msg; }
    CustomCheckBox* terminalTypeBox(const QString& type) const { return m_termBoxes.value(type); }
    CustomLoginInput* terminalIpInput() const { return m_termIp; }
    CustomLoginInput* terminalPortInput() const { return m_termPort; }
    CustomCheckBox* slipPrintBox() const { return m_slip; }
    CustomCheckBox* hideKeyboardBox() const { return m_hideKeyboard; }
    CustomCheckBox* hideMouseBox() const { return m_hideMouse; }
    CustomLoginInput* zoomInput() const { return m_zoom; }
    bool terminalTestRunning() const { return m_client != nullptr; }
    // The zoom Save stores for a typed text; empty when the text is refused.
    static QString zoomToStore(const QString& typed);
    QString heldPrinterType() const { return m_held.value(QStringLiteral("printing_type")); }

    void printerTypeChange(const QString& type);
    void bluetoothDeviceChange(const QVariantMap& device);
    void encodingChange(const QVariantMap& option);
    void printerSave();
    void printerTest();
    void posTerminalTypeChange(const QString& type);
    void posTerminalSave();
    void posTerminalTest();
    void commonSave();
    void enableSaveButton();
    void disableSaveButton();

protected:
    void layOut() override;

private:
    void fillPrinter();
    void printerTypeCheckboxTapped(const QString& type);
    void printerTestSuccess();
    void printerTestError(const CustomEvent& e);
    void endPrinterTest();
    void fillTerminal();
    void fillCommon();
    void layOutTerminal(qreal& y);
    void layOutCommon(qreal& y);
    void layOutPrinter(qreal& y);
    void posTerminalTestSuccess();
    void posTerminalTestError(const CustomEvent& e);
    void endTerminalTest();
    void buttonTapped(CustomButton* button);
    bool testOffered() const;

    MsgDialog* m_msg = nullptr;
    QString m_tab;
    QHash<QString, TabsListItem*> m_tabs;
    DisplayObject* m_printerPage = nullptr;
    QHash<QString, CustomCheckBox*> m_typeBoxes;
    TextField* m_heading = nullptr;
    TextField* m_addressLabel = nullptr;
    CustomLoginInput* m_ip = nullptr;
    TextField* m_separator = nullptr;
    CustomLoginInput* m_port = nullptr;
    TextField* m_deviceLabel = nullptr;
    CustomButton* m_device = nullptr;
    TextField* m_encodingLabel = nullptr;
    CustomButton* m_encoding = nullptr;
    CustomCheckBox* m_cut = nullptr;
    CustomCheckBox* m_drawer = nullptr;
    CustomButton* m_save = nullptr;
    CustomButton* m_cancel = nullptr;
    CustomButton* m_test = nullptr;
    DisplayObject* m_terminalPage = nullptr;
    QHash<QString, CustomCheckBox*> m_termBoxes;
    TextField* m_termHeading = nullptr;
    TextField* m_termAddressLabel = nullptr;
    CustomLoginInput* m_termIp = nullptr;
    TextField* m_termSeparator = nullptr;
    CustomLoginInput* m_termPort = nullptr;
    CustomCheckBox* m_slip = nullptr;
    QHash<QString, QString> m_termHeld;
    std::shared_ptr<PaymentBankart> m_client;
    DisplayObject* m_commonPage = nullptr;
    CustomCheckBox* m_hideKeyboard = nullptr;
    CustomCheckBox* m_hideMouse = nullptr;
    TextField* m_zoomLabel = nullptr;
    CustomLoginInput* m_zoom = nullptr;
    QStringList m_offered;
    QHash<QString, QString> m_held;
    bool m_testing = false;
};
