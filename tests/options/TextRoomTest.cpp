/*
 * Signs in and walks from the PIN screen through sales, menu, report, option screens and setup,
 * handing each one to textroom::faults() and expecting an empty list. Screens are waited for and
 * left to settle first, so texts are measured in their final place. A counter records how many
 * screens were examined, which exposes a walk that stopped early.
 */
#include "SalesUnderMenu.h"

#include "core/Settings.h"
#include "options/ReportOptions.h"
#include "options/Setup/PrinterSetupPage.h"
#include "options/Setup/TabsListItem.h"
#include "options/SetupOptions.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/CustomCheckBox.h"
#include "shell/screenMainPIN/ScreenPIN.h"
#include "support/TextRoom.h"

// The screens a cashier walks through, in each language and window: every text has the room
// it is drawn in, neither cut by its box nor reaching into another control.
class TextRoomApp : public SalesUnderMenu, public ::testing::WithParamInterface<const char*>
{
protected:
    // Each case's faults, led by where they were seen.
    void check(const QString& where, const QGraphicsItem* root)
    {
        // Leaves only check(), not the walk. A missing screen is then not counted, so the total at
        // the end fails too.
        ASSERT_TRUE(root);
        const QStringList found = textroom::faults(root);
        EXPECT_TRUE(found.isEmpty())
            << where.toStdString() << ":\n  " << found.join("\n  ").toStdString();
        // Counts screens with faults as well, because the expectation above does not stop the
        // function.
        ++checked;
    }
    SetupOptions* setup() const { return qobject_cast<SetupOptions*>(menu()->subScreen("setup")); }
    void walk(const QString& lang, QSize window)
    {
        // Two forms of the same label: "si 960x720" for messages and "si_960x720" for picture
        // names.
        const QString at =
            QStringLiteral("%1 %2x%3").arg(lang).arg(window.width()).arg(window.height());
        const QString tag =
            QStringLiteral("%1_%2x%3").arg(lang).arg(window.width()).arg(window.height());
        signIn(lang, window, [&] {
            check(at + " PIN screen", pin());
            shot("textroom_pin_" + tag);
        });
        auto* sales = qobject_cast<ScreenInvoice*>(screenMain()->_screenInvoice);
        ASSERT_TRUE(sales);
        // An empty article list has no texts to measure, so the walk waits for the first items.
        ASSERT_TRUE(
            pump([&] { return sales->artList() && !sales->artList()->_items().isEmpty(); }));
        settle(300);
        check(at + " sales screen", sales);
        check(at + " top bar", menu());
        shot("textroom_sales_" + tag);

        openSideMenu();
        check(at + " side menu", menu()->sideMenu());

        dbRows("INSERT OR IGNORE INTO articles (id, title, type) VALUES (9001, 'Coffee', 1)");
        dbRows("INSERT INTO invoices (invoice_datetime, employee_id, employee_title) VALUES "
               "('2026-03-14 08:00:00', 1, 'Ana Novak')");
        // MAX(id) picks the invoice inserted just before, giving the report a sold item to draw.
        dbRows("INSERT INTO invoices_content (invoice_id, art_id, title, quantity, vat, "
               "total_price, order_num) VALUES ((SELECT MAX(id) FROM invoices), 9001, 'Coffee', "
               "2, 22, 3, 1)");
        tapEntry("report");
        auto* report = qobject_cast<ReportOptions*>(menu()->subScreen("report"));
        ASSERT_TRUE(pump([&] { return !report->isLoading() && !report->shownDate().isEmpty(); }));
        settle(300);
        check(at + " report", report);
        shot("textroom_report_" + tag);

        for (const char* name : {"documents", "transactions", "update", "about"}) {
            tapEntry(name);
            OptionSubScreen* screen = menu()->subScreen(name);
            // Alpha 1 means the screen has fully faded in.
            ASSERT_TRUE(pump([&] { return screen->isOpen() && screen->alpha() == 1; }));
            settle(600);
            check(at + " " + name, screen);
            shot(QStringLiteral("textroom_%1_").arg(name) + tag);
        }

        // Without this the terminal tab visited at the end would not be offered.
        Settings::_writeLocalSettings("payment_bankart", "1");
        tapEntry("setup");
        ASSERT_TRUE(pump([&] { return setup()->isOpen() && setup()->alpha() == 1; }));
        for (const char* type : {"LAN", "BT"}) {
            tap(setup()->printerPage()->printerTypeBox(type));
            settle(100);
            check(at + " setup printer " + type, setup());
            shot(QStringLiteral("textroom_setup_printer_%1_").arg(type) + tag);
        }
        for (const char* tab : {"pos_terminal", "common"}) {
            tap(setup()->tab(tab));
            settle(300);
            check(at + " setup " + tab, setup());
            shot(QStringLiteral("textroom_setup_%1_").arg(tab) + tag);
        }
    }

    int checked = 0;
};

TEST_P(TextRoomApp, EveryTextHasItsRoom)
{
    // A failed ASSERT in walk() returns here, so the count is still compared: 5 screens up to the
    // report, 4 from the menu loop, 2 printer types and 2 setup tabs make 13.
    walk(GetParam(), QSize(960, 720));
    EXPECT_EQ(checked, 13);
}

TEST_P(TextRoomApp, EveryTextHasItsRoomInAWideWindow)
{
    walk(GetParam(), QSize(1280, 800));
    EXPECT_EQ(checked, 13);
}

// Three languages and two window sizes give six walks.
INSTANTIATE_TEST_SUITE_P(Languages, TextRoomApp, ::testing::Values("si", "en", "pl"));
