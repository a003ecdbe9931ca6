#pragma once

// The sales screen on a real stage, over a data.db filled by the article pull from the
// back-office simulator, with the shared numeric keypad, the touch blocker and stand-ins for
// the options menu and the checkout. The pull runs on the real clock; the scene then runs on
// a fake one.
#include "backoffice/BackofficeSim.h"
#include "core/SQLite.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/GlobalStore.h"
#include "shell/ModalDialog.h"
#include "support/FakeClockScope.h"
#include "support/SceneDriver.h"
#include "support/TempDataDir.h"
#include "ui/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class KeyboardNumeric;
class PreventTouchOverlay;

// The options menu as the sales screen uses it: its search events and the calls made on it.
class OptionsMenuStandIn : public DisplayObject
{
    Q_OBJECT
public:
    using DisplayObject::DisplayObject;
    Q_INVOKABLE void _searchReset()
    {
        ++searchResets;
        dispatchEvent(QStringLiteral("searchReset"));
    }
    Q_INVOKABLE void _closeMenu(bool immediate) { closes << immediate; }
    Q_INVOKABLE void _ordersUpdateCount() { ++countUpdates; }
    Q_INVOKABLE bool hasOpenDialog() const { return subScreenOpen; }
    void searchGo(const QString& text)
    {
        dispatchEvent(QStringLiteral("searchGo"), {{QStringLiteral("search_query"), text}});
    }
    int searchResets = 0;
    int countUpdates = 0;
    QList<bool> closes;
    bool subScreenOpen = false;
};

// The checkout as the sales screen uses it: opened by Finish, hidden at every show.
class PrintDialogStandIn : public ModalDialog
{
    Q_OBJECT
public:
    explicit PrintDialogStandIn(QGraphicsItem* parent = nullptr)
        : ModalDialog(QStringLiteral("print_dialog_mc"), QSizeF(500, 300), parent)
    {
        setVisible(false);
    }
    Q_INVOKABLE void _show()
    {
        ++shows;
        openDialog(false);
    }
    void issue()
    {
        dispatchEvent(QStringLiteral("invoiceReset"));
        _hide(true);
    }
    int shows = 0;
};

class SalesScene : public ::testing::Test
{
protected:
    void SetUp() override { setUpWith({}); }
    void TearDown() override;
    void setUpWith(const QStringList& simArgs, QSize pixels = QSize(960, 720), double ratio = 1);

    // Pulls settings and the catalogue from the simulator into data.db.
    void pull(const QStringList& types);
    // Shows the screen as the main screen does after a login, and lets its loads finish.
    void showSales(const QVariantMap& params = {{QStringLiteral("restart"), true}});
    // Runs the event loop, stepping the fake clock, until `done` holds.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);
    // Lets posted work and statements settle, with the fake clock moved on by `ms`.
    void settle(qint64 ms = 0);

    std::optional<QVariantList> sql(const QString& statement, const QVariantMap& values = {});
    QVariantList rows(const QString& statement, const QVariantMap& values = {});
    QVariant value(const QString& statement, const QVariantMap& values = {});

    // The design point of an item's centre, as stage pixels.
    QPointF at(const QGraphicsItem* item) const { return SceneDriver::centreOf(item); }
    void tap(const QGraphicsItem* item) { driver->click(item); }
    void typeScan(const QString& code);

    QList<QVariantMap> receipt() const;
    QStringList receiptTitles() const;

    std::unique_ptr<TempDataDir> dir;
    std::unique_ptr<BackofficeSim> sim;
    std::shared_ptr<SQLite> check;
    std::optional<FakeClockScope> clock;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<SceneDriver> driver;
    ScreenInvoice* screen = nullptr;
    OptionsMenuStandIn* menu = nullptr;
    PrintDialogStandIn* printDialog = nullptr;
    KeyboardNumeric* keypad = nullptr;
    PreventTouchOverlay* blocker = nullptr;
    double ratio = 1;
};
