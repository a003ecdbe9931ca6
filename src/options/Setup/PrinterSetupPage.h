#pragma once

#include "options/Setup/SetupPage.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class CustomButton;
class CustomCheckBox;
class CustomEvent;
class CustomLoginInput;
class LanAddressRow;

// The Printer tab: the printer types the system offers as one choice, the fields of the held
// type (network address, paired Bluetooth device, character encoding, paper cut, cash drawer),
// saving all eight printer keys, and the test page printed with the stored settings. The
// device and the encoding come from the screen's two pickers.
class PrinterSetupPage : public SetupPage
{
    Q_OBJECT
public:
    static constexpr qint64 kTestDelayMs = 100;

    explicit PrinterSetupPage(SetupOptions* screen);
    ~PrinterSetupPage() override;

    // The printer types this system offers, in their order.
    static QStringList printerTypesOffered(const QString& os, bool bankart);

    void fill() override;
    void layOutPage(qreal& y) override;
    void save() override { printerSave(); }
    bool testOffered() const override;
    void test() override { printerTest(); }

    void printerTypeChange(const QString& type);
    void bluetoothDialogOpen();
    void bluetoothDeviceChange(const QVariantMap& device);
    void encodingDialogOpen();
    void encodingChange(const QVariantMap& option);
    void printerSave();
    void printerTest();

    QString heldPrinterType() const;
    QString held(const QString& key) const { return m_held.value(key); }
    CustomCheckBox* printerTypeBox(const QString& type) const { return m_typeBoxes.value(type); }
    CustomLoginInput* ipInput() const;
    CustomLoginInput* portInput() const;
    CustomButton* deviceButton() const { return m_device; }
    CustomButton* encodingButton() const { return m_encoding; }
    CustomCheckBox* cutPaperBox() const { return m_cut; }
    CustomCheckBox* openDrawerBox() const { return m_drawer; }

private:
    void printerTypeCheckboxTapped(const QString& type);
    void printerTestSuccess();
    void printerTestError(const CustomEvent& e);
    void endPrinterTest();
    QString encodingTitle(const QString& value) const;

    QHash<QString, CustomCheckBox*> m_typeBoxes;
    TextField* m_heading = nullptr;
    std::unique_ptr<LanAddressRow> m_address;
    TextField* m_deviceLabel = nullptr;
    CustomButton* m_device = nullptr;
    TextField* m_encodingLabel = nullptr;
    CustomButton* m_encoding = nullptr;
    CustomCheckBox* m_cut = nullptr;
    CustomCheckBox* m_drawer = nullptr;
    QStringList m_offered;
    QHash<QString, QString> m_held;
    bool m_testing = false;
};
