/*
 * Takes receipts with negative quantities through the checkout, which asks for the invoices a
 * return refers to before it comes to the payment. A reference is either picked from the invoices
 * found in the database or typed by hand on a second slide; both kinds gather in
 * references()->chosen() and end up in invoices_void_references with the issued invoice. One test
 * combines the two kinds, the other types a single reference after two refused attempts.
 */
#include "CheckoutFixture.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "checkout/PrintDialog/VoidPartList.h"
#include "checkout/ReturnReferences.h"
#include "core/Settings.h"
#include "shell/CustomLoginInput.h"
#include "shell/ScrollListItem.h"
#include "ui/TextField.h"

class CheckoutReturnTest : public CheckoutFixture
{
};

TEST_F(CheckoutReturnTest, AReturnReferringToAFoundAndATypedInvoice)
{
    syncFirst();
    useSink();
    Settings::_writeLocalSettings("print_duplicate", "0");
    // Decides how the typed dates are read: 5.3.2026 is the 5th of March, not the 3rd of May.
    Settings::_writeLocalSettings("date_format", "d.m.Y");
    // The earlier invoice that the list should find. Its id 40 also serves at the end to tell it
    // from the invoice the test issues.
    exec("INSERT INTO invoices (id, doc_number, doc_prefix, business_premise_prefix, pos_prefix, "
         "invoice_datetime, doc_format) VALUES (40, 7, '2026', 'PP1', 'BLG1', "
         "'2026-03-01 10:00:00', 2)");
    exec("INSERT INTO invoices_content (invoice_id, total_price) VALUES (40, 3.60)");
    m_receipt.lines = {ReceiptStandIn::line(1, "Kava", -1, 1.80, 0.22)};

    m_dialog->_show();
    ASSERT_TRUE(waitSlide("voidpart_list"));
    // results() may still be null while the list is being built, so it is tested before its items
    // are counted.
    ASSERT_TRUE(testloop::runUntil([&] {
        return m_dialog->references()->results() &&
               m_dialog->references()->results()->_items().size() == 1;
    }));
    png("voidpart_list");
    // Confirm without a reference does nothing.
    tap("voidpart_list", "ok");
    // The condition never holds, so this simply runs the event loop for 300 ms and gives an
    // unwanted change of slide the time to show itself.
    testloop::runUntil([] { return false; }, 300);
    EXPECT_EQ(m_dialog->_screenCurr, "voidpart_list");

    m_driver->click(m_dialog->references()->results()->_items().first());
    m_driver->click(m_dialog->references()->results()->_items().first());
    ASSERT_EQ(m_dialog->references()->chosen().size(), 1) << "the same document once";

    tap("voidpart_list", "manual");
    ASSERT_TRUE(waitSlide("voidpart_manual"));
    CheckoutSlide* manual = m_dialog->slide("voidpart_manual");
    // Lower case and blanks around the dashes are accepted: the stored reference has PP1, BLG1 and
    // 3. The time typed without seconds or a leading zero, 9:07, is stored as 09:07:00.
    manual->child<CustomLoginInput>("number_input")->_setInputValue("pp1 - blg1 - 3");
    manual->child<CustomLoginInput>("datetime_input")->_setInputValue("5.3.2026 9:07");
    png("voidpart_manual");
    tap("voidpart_manual", "ok");
    ASSERT_TRUE(waitSlide("voidpart_list"));
    ASSERT_EQ(m_dialog->references()->chosen().size(), 2);
    png("voidpart_list_chosen");

    tap("voidpart_list", "ok");
    ASSERT_TRUE(waitSlide("payment_type"));
    ASSERT_TRUE(
        testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
    // Here the payment was reached from the list of references, so the button leads back there and
    // is labelled accordingly.
    EXPECT_EQ(m_dialog->slide("payment_type")->button("cancel")->label(), "Back");
    EXPECT_DOUBLE_EQ(m_dialog->amounts._paymentAmount, -1.80);
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();

    // Leaving out id 40 keeps the query to the new invoice, and order_num gives the references in
    // the order they were chosen: the found one, then the typed one.
    const QVariantList refs = rows("SELECT r.* FROM invoices_void_references r JOIN invoices i ON "
                                   "i.id = r.invoice_id WHERE i.id <> 40 ORDER BY r.order_num");
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0].toMap().value("doc_number").toInt(), 7);
    EXPECT_EQ(refs[0].toMap().value("doc_datetime").toString(), "2026-03-01 10:00:00");
    EXPECT_EQ(refs[1].toMap().value("doc_number").toInt(), 3);
    EXPECT_EQ(refs[1].toMap().value("business_premise_prefix").toString(), "PP1");
    EXPECT_EQ(refs[1].toMap().value("pos_prefix").toString(), "BLG1");
    EXPECT_EQ(refs[1].toMap().value("doc_datetime").toString(), "2026-03-05 09:07:00");
    EXPECT_DOUBLE_EQ(value("SELECT amount_total FROM invoices_payments").toDouble(), -1.80);
    // The references went with the fiscal confirmation.
    EXPECT_EQ(value("SELECT furs_confirmed FROM invoices WHERE id <> 40").toInt(), 1);
}

TEST_F(CheckoutReturnTest, ATypedReferenceAloneIsCheckedThenStoredAsParsed)
{
    syncFirst();
    useSink();
    Settings::_writeLocalSettings("print_duplicate", "0");
    Settings::_writeLocalSettings("date_format", "d.m.Y");
    m_receipt.lines = {ReceiptStandIn::line(1, "Kava", -2, 1.80, 0.22)};

    m_dialog->_show();
    ASSERT_TRUE(waitSlide("voidpart_list"));
    tap("voidpart_list", "manual");
    ASSERT_TRUE(waitSlide("voidpart_manual"));
    CheckoutSlide* manual = m_dialog->slide("voidpart_manual");
    // Both inputs are kept in variables, as the slide stays open through the refusals and the same
    // fields are filled three times.
    auto* number = manual->child<CustomLoginInput>("number_input");
    auto* datetime = manual->child<CustomLoginInput>("datetime_input");
    // Not a calendar date, then no number above 0: each is refused where it was typed.
    for (const auto& [num, when] : {std::pair<QString, QString>{"PP1-BLG1-12", "30.2.2026 10:00"},
                                    std::pair<QString, QString>{"PP1-BLG1-0", "2.3.2026 10:00"}}) {
        // Each pair has just one wrong half: 12 is a good number but February has no 30th, and
        // then the date is good but the number is 0. A refusal can thus be put down to that half.
        number->_setInputValue(num);
        datetime->_setInputValue(when);
        tap("voidpart_manual", "ok");
        testloop::runUntil([] { return false; }, 300);
        EXPECT_EQ(m_dialog->_screenCurr, "voidpart_manual") << num.toStdString();
        EXPECT_TRUE(m_dialog->references()->chosen().isEmpty());
    }
    // Good values replace the refused ones on the same slide. Seconds are kept when typed: 8:05:09
    // is stored as 08:05:09.
    number->_setInputValue("PP1-BLG1-12");
    datetime->_setInputValue("2.3.2026 8:05:09");
    tap("voidpart_manual", "ok");
    ASSERT_TRUE(waitSlide("voidpart_list"));
    ASSERT_EQ(m_dialog->references()->chosen().size(), 1);
    tap("voidpart_list", "ok");
    ASSERT_TRUE(waitSlide("payment_type"));
    ASSERT_TRUE(
        testloop::runUntil([&] { return !m_dialog->paymentTypeList()->_items().isEmpty(); }));
    tap("payment_type", "ok");
    ASSERT_TRUE(waitSlide("closed", 30000)) << m_dialog->_screenCurr.toStdString();

    const QVariantList refs = rows("SELECT * FROM invoices_void_references");
    ASSERT_EQ(refs.size(), 1);
    EXPECT_EQ(refs[0].toMap().value("doc_number").toInt(), 12);
    EXPECT_EQ(refs[0].toMap().value("business_premise_prefix").toString(), "PP1");
    EXPECT_EQ(refs[0].toMap().value("pos_prefix").toString(), "BLG1");
    EXPECT_EQ(refs[0].toMap().value("doc_datetime").toString(), "2026-03-02 08:05:09");
    // Two pieces returned at 1.80 each: -2 × 1.80 = -3.60.
    EXPECT_DOUBLE_EQ(value("SELECT amount_total FROM invoices_payments").toDouble(), -3.60);
    EXPECT_EQ(value("SELECT furs_confirmed FROM invoices").toInt(), 1);
}
