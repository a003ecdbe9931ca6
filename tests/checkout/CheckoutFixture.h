#pragma once

#include "backoffice/BackofficeSim.h"
#include "checkout/ReceiptSource.h"
#include "core/SQLite.h"
#include "peripherals/PrintingSink.h"
#include "ui/Stage.h"

#include "support/EventLoop.h"
#include "support/SceneDriver.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class KeyboardNumeric;
class PreventTouchOverlay;
class PrintDialog;

// What the checkout reads of the sales screen, for the tests until the real one is wired.
class ReceiptStandIn : public ReceiptSource
{
public:
    QVariantList lines;
    QVariantMap partner;
    double discount = 0;
    QString order = QStringLiteral("new");
    QVariantMap transfer;
    int partnerSets = 0;

    QVariantList receiptLines() const override { return lines; }
    QVariantMap partnerData() const override { return partner; }
    void setPartner(const QVariantMap& p) override
    {
        partner = p;
        ++partnerSets;
    }
    double masterDiscount() const override { return discount; }
    double positionID() const override { return 0; }
    QString positionTitle() const override { return {}; }
    QString positionNote() const override { return {}; }
    QString orderID() const override { return order; }
    QVariantMap transferHead() const override { return transfer; }

    // A line as the sales screen computes it (gross unit price, quantity, tax rate).
    static QVariantMap line(int id, const QString& title, double qty, double gross, double vat);
};

// A register with its own data directory synchronised with a simulator of its own (settings,
// payment types, print templates), a printer sink on loopback, and the real stage with the
// touch blocker, the numeric keypad and the checkout dialog over a stand-in receipt.
class CheckoutFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The register's data directory opened and repaired (settings read afresh), then its
    // pieces started over it: language, back-office client, synchroniser, stage, checkout.
    void openStore();
    void openRegister();
    void syncFirst();
    void useSink();
    std::optional<QVariantList> sql(const QString& statement, const QVariantMap& values = {});
    QVariantList rows(const QString& statement, const QVariantMap& values = {});
    QVariant value(const QString& statement, const QVariantMap& values = {});
    void exec(const QString& statement, const QVariantMap& values = {});

    // Taps a button of the slide in view, as a user does.
    void tap(const QString& slide, const QString& role);
    // Waits until the dialog shows `slide` (or has closed, for "closed").
    bool waitSlide(const QString& slide, int timeoutMs = 20000);
    bool touchBlocked() const;
    QString png(const QString& name);
    // Types digits on the keypad shown over the amount.
    void typeAmount(const QStringList& keys);

    std::unique_ptr<TempDataDir> m_dir;
    std::unique_ptr<BackofficeSim> m_sim;
    std::unique_ptr<PrintingSink> m_sink;
    std::shared_ptr<SQLite> m_check;
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<SceneDriver> m_driver;
    PreventTouchOverlay* m_blocker = nullptr;
    KeyboardNumeric* m_keypad = nullptr;
    PrintDialog* m_dialog = nullptr;
    ReceiptStandIn m_receipt;
    int m_resets = 0;
};
