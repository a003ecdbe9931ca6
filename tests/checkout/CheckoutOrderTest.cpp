#include "CheckoutFixture.h"
#include "OrdersMenuStandIn.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "core/Settings.h"
#include "shell/GlobalStore.h"

class CheckoutOrderTest : public CheckoutFixture
{
protected:
    void TearDown() override
    {
        // The store holds a plain pointer to m_menu, which dies with the test object, so the entry
        // is cleared first.
        GlobalStore::setObject(GlobalStore::OPTIONS_MENU, nullptr);
        CheckoutFixture::TearDown();
    }
    OrdersMenuStandIn m_menu;
};

TEST_F(CheckoutOrderTest, IssuingAnOpenOrderClosesItAndRefreshesTheCount)
{
    m_sim->admin("/admin/settings?orders=1");
    syncFirst();
    useSink();
    ASSERT_EQ(Settings::text("orders"), "1");
    Settings::_writeLocalSettings("print_duplicate", "0");
    GlobalStore::setObject(GlobalStore::OPTIONS_MENU, &m_menu);
    // Both orders start out active; the receipt names 5, and 6 is there to show that other orders
    // stay open.
    exec("INSERT INTO orders (id, doc_number, active, datetime_start) VALUES "
         "(5, 3, 1, '2026-03-14 08:00:00'), (6, 4, 1, '2026-03-14 08:10:00')");
    exec("INSERT INTO orders_content (order_id) VALUES (5)");
    m_receipt.order = "5";
    m_receipt.lines = {ReceiptStandIn::line(1, "Kava", 2, 1.80, 0.22)};

    m_dialog->_show();
    ASSERT_TRUE(waitSlide("payment_type"));
    ASSERT_TRUE(
        testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();

    EXPECT_EQ(value("SELECT COUNT(*) FROM invoices").toInt(), 1);
    const QVariantList orders = rows("SELECT * FROM orders ORDER BY id");
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].toMap().value("active").toInt(), 0);
    EXPECT_NE(orders[0].toMap().value("datetime_end").toString(), "0000-00-00 00:00:00");
    EXPECT_EQ(orders[1].toMap().value("active").toInt(), 1) << "only the receipt's order";
    EXPECT_EQ(m_menu.countUpdates, 1);
}
