/*
 * Runs the checkout on the real sales screen: ScreenInvoiceReceipt::attach supplies the dialog,
 * the screen's finish button opens it, and the lines come from the screen's own invoice list. The
 * first test issues an invoice and finds that list empty afterwards. The second compares what
 * happens to the dialog and the touch blocker when the screen is shown again and when the dialog
 * closes by itself.
 */
#include "CheckoutFixture.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "checkout/ScreenInvoiceReceipt.h"
#include "core/Settings.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/CustomButton.h"
#include "shell/PreventTouchOverlay.h"

class CheckoutSalesScreenTest : public CheckoutFixture
{
};

// The real sales screen opens the checkout from its finish button, the checkout reads its
// receipt, and the receipt is cleared once the invoice is issued.
TEST_F(CheckoutSalesScreenTest, TheFinishButtonOpensTheCheckoutAndTheIssueClearsTheReceipt)
{
    syncFirst();
    useSink();
    Settings::_writeLocalSettings("print_duplicate", "0");
    auto* screen = new ScreenInvoice(m_stage->layer(Stage::Layer::Screens));
    PrintDialog* dialog = ScreenInvoiceReceipt::attach(screen);
    // The screen has to hold the very dialog that attach returned, or the button would open a
    // different one from the one checked below.
    ASSERT_EQ(screen->_printDialog.data(), dialog);
    screen->_show({{"restart", true}});
    // The list exists only once the screen has been shown and loaded, so no line can be added
    // before this.
    ASSERT_TRUE(testloop::runUntil([&] { return screen->_invoiceList && !screen->isLoading(); }));
    testloop::runUntil([] { return false; }, 300);
    screen->_invoiceList->_addItem(ReceiptStandIn::line(1, "Kava", 3, 1.80, 0.22));
    ASSERT_EQ(screen->_invoiceList->_getList().size(), 1);

    m_driver->click(screen->finishButton());
    ASSERT_TRUE(testloop::runUntil([&] {
        return dialog->isVisible() && dialog->_screenCurr == "payment_type" &&
               !dialog->paymentTypeList()->_items().isEmpty() && dialog->opacity() >= 1;
    }));
    // Three pieces at 1.80 make 5.40, which shows that the dialog has read the screen's list.
    EXPECT_DOUBLE_EQ(dialog->amounts._paymentTotalPrice, 5.40);
    m_driver->click(dialog->slide("payment_type")->button("ok"));
    ASSERT_TRUE(testloop::runUntil([&] { return !dialog->isVisible(); }, 30000))
        << dialog->_screenCurr.toStdString();
    EXPECT_TRUE(screen->_invoiceList->_getList().isEmpty());
    EXPECT_EQ(rows("SELECT * FROM invoices_content").size(), 1);
    screen->_clearMemory();
    delete screen;
}

// Every showing of the sales screen puts the checkout out of sight at once; the touch blocker
// stays as the one who showed the screen left it. Only the fading close releases it.
TEST_F(CheckoutSalesScreenTest, ShowingTheSalesScreenHidesTheCheckoutAndLeavesTheBlockerAlone)
{
    syncFirst();
    auto* screen = new ScreenInvoice(m_stage->layer(Stage::Layer::Screens));
    PrintDialog* dialog = ScreenInvoiceReceipt::attach(screen);
    screen->_show({{"restart", true}});
    ASSERT_TRUE(testloop::runUntil([&] { return screen->_invoiceList && !screen->isLoading(); }));
    testloop::runUntil([] { return false; }, 300);
    screen->_invoiceList->_addItem(ReceiptStandIn::line(1, "Kava", 3, 1.80, 0.22));

    struct Case
    {
        const char* name;
        bool blockedBefore;
        bool byScreen; // the sales screen's showing, else the dialog's fading close
        bool blockedAfter;
    };
    const Case cases[] = {
        {"screen shown while blocked", true, true, true},
        {"screen shown while free", false, true, false},
        {"fading close while blocked", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line added above is never issued, so the same receipt opens the checkout in every
        // case.
        m_driver->click(screen->finishButton());
        ASSERT_TRUE(testloop::runUntil([&] {
            return dialog->isVisible() && dialog->_screenCurr == "payment_type" &&
                   dialog->opacity() >= 1 && !touchBlocked();
        }));
        // Blocked only now, because the click on the finish button and the wait for a free touch
        // have to come first.
        if (c.blockedBefore) {
            m_blocker->_activate();
        }
        if (c.byScreen) {
            screen->_show({{"restart", false}});
            // Checked before the event loop runs again, so a dialog that was merely fading out
            // would fail here.
            EXPECT_FALSE(dialog->isVisible()) << "hidden at once";
        } else {
            dialog->_hide();
        }
        ASSERT_TRUE(testloop::runUntil([&] { return !dialog->isVisible(); }, 3000));
        // Another 700 ms for anything delayed that might still change the blocker after the dialog
        // is gone.
        testloop::runUntil([] { return false; }, 700);
        EXPECT_FALSE(dialog->_dialogOpened());
        EXPECT_EQ(touchBlocked(), c.blockedAfter);
        // The first case ends with the touch blocked; it is freed so that the next case can click
        // the finish button.
        m_blocker->_deactivate();
    }
    screen->_clearMemory();
    delete screen;
}
