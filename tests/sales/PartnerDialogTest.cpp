/*
 * Drives the partner dialog through taps and typed text and checks the screen's partner data, the
 * discounts on the lines and the partners table. Searches and animations run on the simulated
 * clock, while synchronisation with the simulated back office needs the real one. Tests that
 * synchronise therefore drop the clock, wait, and set it again before they go on. A save starts a
 * synchronisation by itself, so the tests that save wait for it before they end.
 */
#include "SalesScene.h"

#include "backoffice/Sync/Sync.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/MasterDiscountDialog.h"
#include "sales/screenMainInvoice/PartnerDialog.h"
#include "sales/screenMainInvoice/PartnerList.h"
#include "sales/screenMainInvoice/PartnerListItem.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "support/SceneRenderer.h"
#include "ui/TextField.h"

namespace {

class PartnerDialogTest : public SalesScene
{
protected:
    // The base set-up pulls settings and articles, so the partners are fetched here. That pull
    // needs the real clock, hence the reset before it and the new clock after it, which must exist
    // before showSales() waits on it.
    void SetUp() override
    {
        SalesScene::SetUp();
        clock.reset();
        pull({"partners"});
        clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(9, 45)));
        showSales();
        dialog = screen->_partnerDialog;
    }
    // Sets the text directly instead of pressing keys. For the search field the key release is
    // then called by hand, since that is what starts the wait for the search.
    void typeInto(CustomLoginInput* input, const QString& text)
    {
        input->_setInputValue(text);
        if (input == dialog->searchInput()) {
            dialog->searchKeyReleased();
        }
    }
    // The discounts as stored in the invoice lines, in the order of the receipt, and not as the
    // buttons show them.
    QList<double> lineDiscounts() const
    {
        QList<double> out;
        for (const QVariantMap* r : screen->_invoiceList->_getList()) {
            out << r->value("discount").toDouble();
        }
        return out;
    }
    // Needs at least two articles on show; at() does not tolerate a missing one.
    void addTwoLines()
    {
        tap(screen->artList()->_items().at(0));
        tap(screen->artList()->_items().at(1));
    }
    // Gives an empty list both when there is no result list and when a search found nothing. Tests
    // that expect no hits must therefore wait for the list first.
    QStringList rowTitles() const
    {
        QStringList out;
        if (dialog->_partnerList) {
            for (ScrollListItem* i : dialog->_partnerList->_items()) {
                out << i->_itemData().value("title").toString();
            }
        }
        return out;
    }
    PartnerDialog* dialog = nullptr;
};

} // namespace

// Follows one receipt through the whole dialog: search, choice of a partner, a discount set by
// hand, removal of the partner and a new opening. The steps build on each other, so a step added
// in the middle changes what the later ones start from.
TEST_F(PartnerDialogTest, SearchPickManualDiscountAndClearFollowTheRules)
{
    // The lines come before the partner, so the test sees the partner's discount reach lines that
    // already exist.
    addTwoLines();
    tap(screen->_invoiceTotals->partnerIcon());
    settle(600);
    ASSERT_TRUE(dialog->_dialogOpened());
    EXPECT_EQ(dialog->_screenCurr, "partner_search");

    typeInto(dialog->searchInput(), "Šo");
    settle(400);
    EXPECT_EQ(dialog->_partnerList, nullptr) << "two characters start no search";
    typeInto(dialog->searchInput(), "Šol");
    settle(200);
    EXPECT_EQ(dialog->_partnerList, nullptr) << "0.3 s after the last key";
    typeInto(dialog->searchInput(), "šol");
    // By now about 400 ms have passed since the first "Šol", more than the wait of 0.3 s, but just
    // 200 ms since the last key. A wait that did not restart would have produced a list here.
    settle(200);
    EXPECT_EQ(dialog->_partnerList, nullptr) << "a key restarts the wait";
    EXPECT_TRUE(waitFor([this] { return dialog->_partnerList != nullptr; }));
    EXPECT_EQ(rowTitles(), QStringList{"Šolski center Žalec"});
    // Tax numbers by their beginning, with or without SI; phones and e-mails anywhere.
    typeInto(dialog->searchInput(), "617");
    // waitFor() tests its condition before it moves the clock, so this works because a new key
    // drops the old list at once. If the old list stayed, its rows would be compared below.
    EXPECT_TRUE(waitFor([this] { return dialog->_partnerList != nullptr; }));
    EXPECT_EQ(rowTitles(), QStringList{"Gradbeništvo Čretnik d.o.o."});
    typeInto(dialog->searchInput(), "it's");
    // The apostrophe must not break the statement: a list has to appear, whatever it contains.
    EXPECT_TRUE(waitFor([this] { return dialog->_partnerList != nullptr; }));
    typeInto(dialog->searchInput(), "Šol");
    EXPECT_TRUE(waitFor([this] { return dialog->_partnerList != nullptr; }));
    // Lets the new list come to rest before a row is tapped by its position.
    settle(600);
    tap(dialog->_partnerList->_items().first());
    settle(600);

    // The partner's discount becomes the document discount on every line.
    EXPECT_EQ(dialog->_screenCurr, "partner_selected");
    EXPECT_EQ(screen->_partnerData.value("title").toString(), "Šolski center Žalec");
    EXPECT_EQ(screen->_partnerData.value("email").toString(), "tajnistvo@sc-zalec.example");
    // The chosen partner has a discount of 10, which both lines take over.
    EXPECT_EQ(lineDiscounts(), (QList<double>{10, 10}));
    EXPECT_EQ(screen->_invoiceTotals->discountButton()->labelField()->text(), "10%");
    EXPECT_EQ(screen->_invoiceTotals->partnerButton()->labelField()->text(), "Šolski center Žalec");
    EXPECT_TRUE(dialog->summary()->text().contains("Šlandrova ulica 4"));
    SceneRenderer::saveStage(*stage, "sales_partner_selected");
    tap(dialog->button("selected_close"));
    settle(600);

    // Set by hand, the document discount outlives the partner.
    screen->_masterDiscountDialog->_show();
    settle(600);
    // Replaces the 10 taken from the partner by 5; from here on the document discount counts as
    // set by hand.
    tap(keypad->key("key_button_5"));
    tap(keypad->key("key_button_ok"));
    settle(600);
    screen->_masterDiscountDialog->_hide(true);
    tap(screen->_invoiceTotals->partnerIcon());
    settle(600);
    EXPECT_EQ(dialog->_screenCurr, "partner_selected");
    tap(dialog->button("selected_clear"));
    settle(600);
    EXPECT_TRUE(screen->_partnerData.isEmpty());
    // The lines keep the 5 entered by hand: clearing the partner brings back neither its 10 nor 0.
    EXPECT_EQ(lineDiscounts(), (QList<double>{5, 5}));
    EXPECT_EQ(screen->_invoiceTotals->discountButton()->labelField()->text(), "5%");

    // After a clear the dialog opens on an empty search.
    tap(screen->_invoiceTotals->partnerIcon());
    settle(600);
    EXPECT_EQ(dialog->_screenCurr, "partner_search");
    EXPECT_TRUE(dialog->searchInput()->_getInputValue().isEmpty());
}

// Covers both ways through the edit form: a new partner becomes one new row that is pushed once,
// and an existing partner is updated in place. Both parts end with a synchronisation, for which
// the simulated clock is taken away.
TEST_F(PartnerDialogTest, ANewPartnerIsStoredAndSentOnceAnEditKeepsItsStoredFields)
{
    tap(screen->_invoiceTotals->partnerIcon());
    settle(600);
    tap(dialog->button("search_add"));
    settle(600);
    ASSERT_EQ(dialog->_screenCurr, "partner_edit");
    tap(dialog->button("edit_confirm"));
    settle(100);
    EXPECT_EQ(dialog->_screenCurr, "partner_edit") << "a title is needed";
    typeInto(dialog->editInput("title"), "Nova Kavarna d.o.o.");
    // Entered with spaces and in small letters on purpose: it is stored as SI12345678, and the
    // partner is marked as liable for VAT.
    typeInto(dialog->editInput("vat_num"), "si 123 456 78");
    // Stored as digits alone, 041222333.
    typeInto(dialog->editInput("tel"), "041 / 222-333");
    typeInto(dialog->editInput("city"), "Ptuj");
    SceneRenderer::saveStage(*stage, "sales_partner_edit");
    // Counted after the refused attempt without a title, so the difference below belongs to the
    // second confirmation.
    const int before = value("SELECT COUNT(*) FROM partners").toInt();
    tap(dialog->button("edit_confirm"));
    ASSERT_TRUE(waitFor([this] { return dialog->_screenCurr == "partner_selected"; }));
    EXPECT_EQ(value("SELECT COUNT(*) FROM partners").toInt(), before + 1);
    const QVariantMap row =
        rows("SELECT * FROM partners WHERE title = 'Nova Kavarna d.o.o.'").value(0).toMap();
    // A partner entered at the register has no code, and further down no discount and no e-mail
    // either; these must read as empty or 0, not as values of an earlier partner.
    EXPECT_EQ(row.value("code").toString(), "");
    EXPECT_EQ(row.value("vat_num").toString(), "SI12345678");
    EXPECT_EQ(row.value("tel1").toString(), "041222333");
    EXPECT_EQ(row.value("is_vat").toInt(), 1);
    EXPECT_EQ(screen->_partnerData.value("id").toInt(), row.value("id").toInt());
    EXPECT_EQ(screen->_partnerData.value("discount").toDouble(), 0);
    EXPECT_EQ(screen->_partnerData.value("email").toString(), "");

    // The synchronisation started by the save hands the row to the back office once.
    clock.reset();
    ASSERT_TRUE(testloop::runUntil([] { return !Sync::_syncInProgress(); }, 30000));
    clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(9, 50)));
    EXPECT_EQ(
        value("SELECT synced FROM partners WHERE id = :id", {{"id", row.value("id")}}).toInt(), 1);
    // Asks the simulator's own record of received rows, so a row sent twice would show here
    // although the local flag looks the same.
    const QVariantList sent = sim->rows(
        "SELECT * FROM pushes WHERE record_set = 'partners' AND row_json LIKE '%Nova Kavarna%'");
    EXPECT_EQ(sent.size(), 1);

    // Editing a partner from the table keeps its code, discount and e-mail.
    const QVariantMap stored = rows("SELECT * FROM partners WHERE code = 'K0002'").value(0).toMap();
    // Hands over a few of the stored fields, as a choice in the dialog would. The id ties the edit
    // to its row; without a match the save would have to add a new one.
    dialog->_setPartner({{"id", stored.value("id")},
                         {"code", "K0002"},
                         {"title", stored.value("title")},
                         {"discount", 10},
                         {"email", stored.value("email")}});
    dialog->_show("partner_edit");
    settle(600);
    // The one field that changes; the code, e-mail and discount checked below have to come through
    // the save unchanged.
    typeInto(dialog->editInput("title2"), "Enota Petrovče");
    tap(dialog->button("edit_confirm"));
    ASSERT_TRUE(waitFor([this] { return dialog->_screenCurr == "partner_selected"; }));
    const QVariantMap edited =
        rows("SELECT * FROM partners WHERE id = :id", {{"id", stored.value("id")}})
            .value(0)
            .toMap();
    EXPECT_EQ(edited.value("title2").toString(), "Enota Petrovče");
    EXPECT_EQ(edited.value("email").toString(), "tajnistvo@sc-zalec.example");
    EXPECT_EQ(edited.value("code").toString(), "K0002");
    EXPECT_EQ(screen->_partnerData.value("email").toString(), "tajnistvo@sc-zalec.example");
    EXPECT_EQ(screen->_partnerData.value("discount").toDouble(), 10);
    clock.reset();
    // The result is not checked: the wait is there so that the synchronisation started by the save
    // ends before the clock is set again.
    testloop::runUntil([] { return !Sync::_syncInProgress(); }, 30000);
    clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(9, 55)));
}

// A transferred document can carry a partner id that belongs to somebody else in the local table.
// Here the id is that of K0003 but the title differs, so the save must add a row and leave K0003
// as it was.
TEST_F(PartnerDialogTest, ATransferredPartnerEditedBecomesANewRow)
{
    const QVariantMap local = rows("SELECT * FROM partners WHERE code = 'K0003'").value(0).toMap();
    const QVariantMap doc{{"head", QVariantMap{{"partner_id", local.value("id")},
                                               {"partner_title", "Tuja Firma d.o.o."},
                                               {"partner_city", "Bled"}}},
                          {"content", QVariantList{}}};
    screen->_show({{"restart", true}, {"data", doc}});
    ASSERT_TRUE(waitFor([this] { return !screen->isLoading(); }));
    tap(screen->_invoiceTotals->partnerIcon());
    settle(600);
    EXPECT_EQ(dialog->_screenCurr, "partner_selected");
    tap(dialog->button("selected_edit"));
    settle(600);
    // The form shows the city from the document and not the one stored under the same id.
    EXPECT_EQ(dialog->editInput("city")->_getInputValue(), "Bled");
    const int before = value("SELECT COUNT(*) FROM partners").toInt();
    tap(dialog->button("edit_confirm"));
    ASSERT_TRUE(waitFor([this] { return dialog->_screenCurr == "partner_selected"; }));
    EXPECT_EQ(value("SELECT COUNT(*) FROM partners").toInt(), before + 1);
    // The local partner keeps its own title, so the transferred data was not written over it.
    EXPECT_EQ(
        value("SELECT title FROM partners WHERE id = :id", {{"id", local.value("id")}}).toString(),
        "Janez Potočnik s.p.");
    // The receipt now refers to the new row, not to the id that came with the document.
    EXPECT_NE(screen->_partnerData.value("id").toInt(), local.value("id").toInt());
    clock.reset();
    testloop::runUntil([] { return !Sync::_syncInProgress(); }, 30000);
    clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(9, 55)));
}

TEST_F(PartnerDialogTest, ApostrophesAndBackslashesAreSearchedAsTyped)
{
    // Names as the back office sends them, apostrophes and backslashes included.
    rows("INSERT INTO partners (code, title, address, city) VALUES "
         "(:c1, :t1, :a1, 'Celje'), (:c2, :t2, :a2, 'Kranj')",
         {{"c1", "K9001"},
          {"t1", "Janezu's bar"},
          {"a1", "Ulica 5"},
          {"c2", "K9002"},
          {"t2", "Mojster\\Kovač d.o.o."},
          {"a2", "Pot 7"}});
    tap(screen->_invoiceTotals->partnerIcon());
    settle(600);
    ASSERT_TRUE(dialog->_dialogOpened());
    // A text as typed and the titles it should find. The texts without the apostrophe or the
    // backslash expect nothing, which shows that these characters are compared and not skipped.
    struct Case
    {
        const char* typed;
        QStringList found;
    };
    const QList<Case> cases = {
        {"Janezu's", {"Janezu's bar"}},         {"u's b", {"Janezu's bar"}}, {"Janezus", {}},
        {"ter\\Ko", {"Mojster\\Kovač d.o.o."}}, {"MojsterKo", {}},
    };
    for (const Case& c : cases) {
        typeInto(dialog->searchInput(), c.typed);
        // A list appears also when nothing is found, so waiting for it tells an empty result from
        // a search that has not run yet.
        ASSERT_TRUE(waitFor([this] { return dialog->_partnerList != nullptr; })) << c.typed;
        EXPECT_EQ(rowTitles(), c.found) << c.typed;
    }
}
