#include "CheckoutFixture.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "checkout/ScreenInvoiceReceipt.h"
#include "core/Settings.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/CustomButton.h"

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
    ASSERT_EQ(screen->_printDialog.data(), dialog);
    screen->_show({{"restart", true}});
    ASSERT_TRUE(testloop::runUntil([&] { return screen->_invoiceList && !screen->isLoading(); }));
    testloop::runUntil([] { return false; }, 300);
    screen->_invoiceList->_addItem(ReceiptStandIn::line(1, "Kava", 3, 1.80, 0.22));
    ASSERT_EQ(screen->_invoiceList->_getList().size(), 1);

    m_driver->click(screen->finishButton());
    ASSERT_TRUE(testloop::runUntil([&] {
        return dialog->isVisible() && dialog->_screenCurr == "payment_type" &&
               !dialog->paymentTypeList()->_items().isEmpty() && dialog->opacity() >= 1;
    }));
    EXPECT_DOUBLE_EQ(dialog->amounts._paymentTotalPrice, 5.40);
    m_driver->click(dialog->slide("payment_type")->button("ok"));
    ASSERT_TRUE(testloop::runUntil([&] { return !dialog->isVisible(); }, 30000))
        << dialog->_screenCurr.toStdString();
    EXPECT_TRUE(screen->_invoiceList->_getList().isEmpty());
    EXPECT_EQ(rows("SELECT * FROM invoices_content").size(), 1);
    screen->_clearMemory();
    delete screen;
}
