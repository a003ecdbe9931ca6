#pragma once

#include "options/Setup/SetupPage.h"

#include <QHash>

#include <memory>

class CustomCheckBox;
class CustomEvent;
class CustomLoginInput;
class LanAddressRow;
class PaymentBankart;

// The POS terminal tab: no terminal or a network terminal with its address, port and the
// "print transaction on invoice" flag, saving the four terminal keys, and a link test against
// the stored terminal. The test's client lives from the tap until its first outcome.
class PosTerminalSetupPage : public SetupPage
{
    Q_OBJECT
public:
    static constexpr qint64 kTestDelayMs = 100;

    explicit PosTerminalSetupPage(SetupOptions* screen);
    ~PosTerminalSetupPage() override;

    void fill() override;
    void layOutPage(qreal& y) override;
    void save() override { posTerminalSave(); }
    bool testOffered() const override;
    void test() override { posTerminalTest(); }

    void posTerminalTypeChange(const QString& type);
    void posTerminalSave();
    void posTerminalTest();

    CustomCheckBox* terminalTypeBox(const QString& type) const { return m_boxes.value(type); }
    CustomLoginInput* terminalIpInput() const;
    CustomLoginInput* terminalPortInput() const;
    CustomCheckBox* slipPrintBox() const { return m_slip; }
    bool terminalTestRunning() const { return m_client != nullptr; }

private:
    void posTerminalTypeCheckboxTapped(const QString& type);
    void posTerminalTestSuccess();
    void posTerminalTestError(const CustomEvent& e);
    void endTerminalTest();

    QHash<QString, CustomCheckBox*> m_boxes;
    TextField* m_heading = nullptr;
    std::unique_ptr<LanAddressRow> m_address;
    CustomCheckBox* m_slip = nullptr;
    QHash<QString, QString> m_held;
    std::shared_ptr<PaymentBankart> m_client;
};
