/*
 * Works the sales screen through taps, drags, scans and keypad presses, and checks the receipt,
 * the article grid, the totals panel and the rows stored in data.db. Time is the fixture's fake
 * clock: `waitFor` steps it until an answer is there, `settle` lets animations and statements
 * finish, and the drags move it on between pointer moves. Tiles and lines are looked up by index
 * at the moment of use, because a search, a reload or a deletion changes the lists. Settings that
 * choose a mode, such as orders, numbering or printing, are written before the show, reset or save
 * that should take them up.
 */
#include "SalesScene.h"

#include "core/Settings.h"
#include "documents/OrderHandler.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ArtListItem.h"
#include "sales/screenMainInvoice/ArtListSearchItem.h"
#include "sales/screenMainInvoice/CatsList.h"
#include "sales/screenMainInvoice/CatsListItem.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceListItem.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/MasterDiscountDialog.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/PreventTouchOverlay.h"
#include "support/EventLoop.h"
#include "support/SceneRenderer.h"
#include "ui/TextField.h"

#include <QSet>

namespace {

QString plain(const TextField* t)
{
    return t->text();
}

} // namespace

class ScreenInvoiceTest : public SalesScene
{
protected:
    // Valid only while a category's grid is shown. After a search the same list holds
    // `ArtListSearchItem` rows, for which this unchecked cast would be wrong, and after the menu's
    // reset there is no list at all.
    ArtListItem* tile(int i) const
    {
        return static_cast<ArtListItem*>(screen->artList()->_items().at(i));
    }
    // Takes the position on the receipt, from 0. That is not the line's `_id()`, which stays with
    // the line when an earlier one is deleted.
    InvoiceListItem* line(int i) const { return screen->_invoiceList->lines().at(i); }
    // Finds the key by its name, so `k` is a digit, "ok" or "minus". The tests give the keypad 600
    // ms of fake time after the tap that opens it before they press the first key.
    void key(const QString& k) { tap(keypad->key("key_button_" + k)); }
    // A search that matches nothing still gives a list, an empty one, so the wait ends in that
    // case too; a null list is what the menu's reset leaves.
    void search(const QString& text)
    {
        menu->searchGo(text);
        waitFor([this] { return screen->artList() != nullptr; });
    }
    // The counterpart of `tile` for search results: the cast holds only after a search. The titles
    // come in the order shown, so comparisons with them check the sorting as well.
    QStringList shownRows() const
    {
        QStringList out;
        for (ScrollListItem* i : screen->artList()->_items()) {
            out << static_cast<ArtListSearchItem*>(i)->titleText();
        }
        return out;
    }
    // Reads the code that the pull stored, so the tests need not repeat the simulator's bar codes.
    QString articleBarCode(int id)
    {
        return value("SELECT bar_code FROM articles WHERE id = :id", {{"id", id}}).toString();
    }
};

// The expected counts and the first category are read from data.db rather than written out, so the
// test holds whatever catalogue the simulator sends.
TEST_F(ScreenInvoiceTest, RestartGivesHeaderTabsFirstCategoryAndAnEmptyReceipt)
{
    showSales();
    // The header names the number the checkout gives the next invoice.
    const QString expected = QStringLiteral("Invoice %1-%2-2026")
                                 .arg(Settings::text("doc_prefix"))
                                 .arg(Settings::text("doc_last_number"), 6, QLatin1Char('0'));
    // The sequence number is padded to six digits, so 41 would read 000041. It is waited for, and
    // on a timeout the text actually shown is printed.
    EXPECT_TRUE(waitFor([this, expected] { return plain(screen->headerField()) == expected; }))
        << plain(screen->headerField()).toStdString();
    EXPECT_TRUE(screen->finishButton()->isVisible());
    EXPECT_FALSE(screen->saveButton()->isVisible());
    EXPECT_EQ(menu->searchResets, 1);
    EXPECT_EQ(menu->closes, QList<bool>{true});
    ASSERT_TRUE(screen->catsList());
    const int cats = value("SELECT COUNT(*) FROM categories").toInt();
    ASSERT_EQ(screen->catsList()->_items().size(), cats);
    EXPECT_TRUE(screen->catsList()->_items().first()->_selected());
    // The tab selected at the start is the one with the lowest `order_num`, and its grid has one
    // tile for each link of that category.
    const int firstCat = value("SELECT id FROM categories ORDER BY order_num LIMIT 1").toInt();
    EXPECT_EQ(screen->artList()->_items().size(),
              value("SELECT COUNT(*) FROM categories_links WHERE cat_id = :c", {{"c", firstCat}})
                  .toInt());
    EXPECT_TRUE(screen->_invoiceList->_getList().isEmpty());
    EXPECT_EQ(plain(screen->_invoiceTotals->value("discount")), "/");

    // Finish on an empty receipt does nothing.
    tap(screen->finishButton());
    EXPECT_EQ(printDialog->shows, 0);
}

TEST_F(ScreenInvoiceTest, HeaderNumberIsTheOneTheCheckoutTakesNext)
{
    showSales();
    // Resets the invoice, which makes the screen work out the number anew, then waits for the
    // header. Gives an empty string on success and otherwise the header shown, so a failed
    // comparison with the empty string prints the wrong text.
    const auto header = [this](const QString& number) {
        screen->_resetInvoice();
        const QString expected = QStringLiteral("Invoice ") + number;
        const bool shown =
            waitFor([this, expected] { return plain(screen->headerField()) == expected; });
        return shown ? QString() : plain(screen->headerField());
    };
    const QString pos = Settings::text("doc_prefix");
    // The clock stands in 2026, so a last year of 2025 means that the year has turned. With
    // `doc_fy_reset` on, the count starts again at 1; with it off, it goes on at 41. The setting
    // holds the number to be given next, not the one given last, hence 41 and not 42.
    Settings::_writeLocalSettings("doc_last_year", "2025");
    Settings::_writeLocalSettings("doc_last_number", "41");
    Settings::_writeLocalSettings("doc_fy_reset", "1");
    EXPECT_EQ(header(pos + "-000001-2026"), QString());
    Settings::_writeLocalSettings("doc_fy_reset", "0");
    EXPECT_EQ(header(pos + "-000041-2026"), QString());
    // Reading the number writes nothing.
    EXPECT_EQ(Settings::text("doc_last_year"), "2025");
    EXPECT_EQ(Settings::text("doc_last_number"), "41");

    // An invoice stored under the same prefixes above the sequence: the next one follows it.
    ASSERT_TRUE(sql("INSERT INTO invoices (id, doc_number, doc_prefix, pos_prefix, "
                    "business_premise_prefix, doc_format) VALUES (1, 57, '2026', :pos, :bp, 1)",
                    {{"pos", pos}, {"bp", Settings::text("bp_prefix")}}));
    // The stored invoice 57 lies above the sequence's 41, so the next number is 57 + 1.
    EXPECT_EQ(header(pos + "-000058-2026"), QString());

    // This format puts the premise before the device and leaves out both the padding and the year.
    // The invoice 57 stored above belongs to other prefixes, so it does not raise the 7.
    Settings::_writeLocalSettings("doc_format", "2");
    Settings::_writeLocalSettings("bp_prefix", "PP1");
    Settings::_writeLocalSettings("doc_prefix", "BL1");
    Settings::_writeLocalSettings("doc_last_number", "7");
    EXPECT_EQ(header("PP1-BL1-7"), QString());
}

// Taps on a, a, b, a give a x2, b x1, a x1: the last tap finds b at the end and starts a new line,
// although a line for a exists further up.
TEST_F(ScreenInvoiceTest, TilesMergeOnlyWithTheLastLine)
{
    showSales();
    const QString a = tile(0)->_artData().value("title").toString();
    const QString b = tile(1)->_artData().value("title").toString();
    tap(tile(0));
    tap(tile(0));
    EXPECT_EQ(receiptTitles(), QStringList{a + " x2"});
    EXPECT_TRUE(line(0)->highlightShown());
    tap(tile(1));
    tap(tile(0));
    EXPECT_EQ(receiptTitles(), (QStringList{a + " x2", b + " x1", a + " x1"}));
    // The tile's record is not the line's: editing a line leaves the tile as it was.
    EXPECT_EQ(tile(0)->_artData().value("quantity").toDouble(), 1);

    // The document total must equal the sum of the line totals, which ties the totals panel's
    // figures to the records on the receipt.
    const QVariantMap t = screen->_invoiceList->totals();
    double sum = 0;
    for (const QVariantMap& r : receipt()) {
        sum += r.value("total_price").toDouble();
    }
    EXPECT_DOUBLE_EQ(t.value("total").toDouble(), sum);

    tap(screen->finishButton());
    EXPECT_EQ(printDialog->shows, 1);
    printDialog->issue();
    EXPECT_TRUE(screen->_invoiceList->_getList().isEmpty());
}

TEST_F(ScreenInvoiceTest, AMergedLineIsScrolledIntoView)
{
    showSales();
    // The two tiles alternate, so no tap finds its own article on the last line and 16 taps give
    // 16 lines. The last tap, with i = 15, is on tile 1, so a further tap on tile 1 has to merge.
    for (int i = 0; i < 16; ++i) {
        tap(tile(i % 2));
    }
    InvoiceList* list = screen->_invoiceList;
    ASSERT_EQ(receipt().size(), 16);
    // Without content taller than the list there would be nothing to scroll and the check at the
    // end would prove nothing.
    ASSERT_GT(list->contentHeight(), list->_bounds().height());
    // Scrolled back to the first lines, the merge into the last one brings it back in view.
    const QPointF from = at(list) - QPointF(0, 100 * ratio);
    // Each drag pulls the content down by up to 200 units, and the 2 s after it let the movement
    // run out. The assertion below makes sure that the list really is back at its top before the
    // merge.
    for (int i = 0; i < 3; ++i) {
        driver->drag(from, from + QPointF(0, 200 * ratio), 10, [this] { clock->advance(16); });
        settle(2000);
    }
    ASSERT_DOUBLE_EQ(list->position(), 0);
    tap(tile(1));
    settle(600);
    ASSERT_EQ(receipt().size(), 16);
    EXPECT_EQ(receipt()[15].value("quantity").toDouble(), 2);
    const ScrollListItem* last = line(15);
    // `position()` is the offset of the content: 0 at the top, negative when scrolled down. The
    // last line's lower edge plus that offset falls exactly on the lower edge of the list, so the
    // line is wholly in view.
    EXPECT_DOUBLE_EQ(last->y() + last->_h() + list->position(), list->_bounds().height());
}

// The two extra articles are inserted after the screen is shown, so finding them shows that a
// search reads data.db and not the tiles already loaded.
TEST_F(ScreenInvoiceTest, SearchMatchesAsTypedWithCaseFoldedLetters)
{
    showSales();
    ASSERT_TRUE(
        sql("INSERT INTO articles (id, code, bar_code, title, price) VALUES "
            "(900, 'X900', '', 'Jim''s cola', 2.5), (901, 'X901', '', 'Cola 100% sok', 2)"));
    search("čok");
    EXPECT_EQ(shownRows(), (QStringList{"Vroča čokolada", "Čokoladna torta"}));
    EXPECT_FALSE(screen->catsList()->_items().first()->_selected());
    search("ČOK");
    EXPECT_EQ(shownRows().size(), 2);
    // Only case is folded, not the accents: "ČOK" finds what "čok" finds, but a plain c does not
    // match č.
    search("cokolada");
    EXPECT_TRUE(shownRows().isEmpty());
    search("m's");
    EXPECT_EQ(shownRows(), QStringList{"Jim's cola"});
    // % and _ are characters, not wildcards.
    search("0%");
    EXPECT_EQ(shownRows(), QStringList{"Cola 100% sok"});
    search("A0_1");
    EXPECT_TRUE(shownRows().isEmpty());

    // A search row adds its article.
    search("Espresso");
    ASSERT_EQ(shownRows(), QStringList{"Espresso"});
    EXPECT_EQ(static_cast<ArtListSearchItem*>(screen->artList()->_items().first())->priceText(),
              "1,40"); // the simulator's separators
    tap(screen->artList()->_items().first());
    EXPECT_EQ(receiptTitles(), QStringList{"Espresso x1"});

    // Fewer than three characters: the menu resets; the area empties and no tab stays selected.
    menu->_searchReset();
    EXPECT_EQ(screen->artList(), nullptr);
    tap(screen->catsList()->_items().first());
    EXPECT_TRUE(waitFor([this] { return screen->artList() != nullptr; }));
    EXPECT_TRUE(screen->catsList()->_items().first()->_selected());
}

// The last espresso is a line of its own because water stands between the two, so the receipt also
// proves the order in which the scans were taken.
TEST_F(ScreenInvoiceTest, ScansAddInTurnAndAreDroppedWhileTheCheckoutIsOpen)
{
    showSales();
    const QString espresso = articleBarCode(9);
    const QString water = articleBarCode(1);
    // Two codes typed before the first lookup answers: both in order, none twice.
    typeScan(espresso);
    typeScan(water);
    // No article is expected for this code. It must add nothing and still leave the queue, or the
    // espresso scanned after it would not get its turn and `pendingScans` would not fall to 0.
    typeScan("0000000000000");
    typeScan(espresso);
    EXPECT_TRUE(waitFor([this] { return screen->pendingScans() == 0; }));
    settle();
    EXPECT_EQ(receiptTitles(),
              (QStringList{"Espresso x1", "Mineralna voda 0,5 l x1", "Espresso x1"}));

    tap(screen->finishButton());
    ASSERT_TRUE(screen->receiptFrozen());
    EXPECT_FALSE(screen->acceptsTransfer());
    typeScan(water);
    // Gives a scan that was wrongly let through the time to reach the receipt; counting at once
    // would pass in either case.
    settle(100);
    EXPECT_EQ(receipt().size(), 3);
    printDialog->_hide(true);

    // Nor while a sub-screen of the options menu lies over the slide.
    menu->subScreenOpen = true;
    typeScan(water);
    settle(100);
    EXPECT_EQ(receipt().size(), 3);
    menu->subScreenOpen = false;
    typeScan(water);
    // The last line is an espresso, so the water scan adds a fourth line instead of merging, and
    // the count shows that it was accepted.
    EXPECT_TRUE(waitFor([this] { return receipt().size() == 4; }));
}

// One receipt is carried through all the steps, so each part relies on the state left by the one
// before: three lines at first, two after the deletion, three again after the last tap.
TEST_F(ScreenInvoiceTest, KeypadEditsSwipeDeleteAndRenumbering)
{
    showSales();
    tap(tile(0));
    tap(tile(1));
    tap(tile(2));
    // Quantity: the first digit replaces, digits enter from the right.
    tap(line(0)->field("quantity"));
    settle(600);
    ASSERT_TRUE(keypad->isOpen());
    EXPECT_EQ(line(0)->editedField(), "quantity");
    // Quantities have two decimals and fill from the right: 3, 0, 0 reads as 0.03, then 0.30, then
    // 3.00. The receipt is checked before "ok", so it must follow each key and not wait for the
    // confirmation.
    key("3");
    key("0");
    key("0");
    EXPECT_DOUBLE_EQ(receipt()[0].value("quantity").toDouble(), 3);
    key("ok");
    settle(600);
    EXPECT_TRUE(line(0)->editedField().isEmpty());

    // A discount typed on a line clears the document discount and leaves other lines alone.
    screen->_masterDiscountDialog->_show();
    settle(600);
    // Discounts are entered as whole numbers: "5" gives 5 %, and the "2", "0" further down gives
    // 20, not 0.20 as the same keys would in the quantity field.
    key("5");
    key("ok");
    settle(600);
    screen->_masterDiscountDialog->_hide(true);
    EXPECT_EQ(screen->_masterDiscountData, 5);
    EXPECT_EQ(plain(screen->_invoiceTotals->discountButton()->labelField()), "5%");
    // 41 is where the slide stands when it is open with the percentage showing; 0 is closed.
    EXPECT_DOUBLE_EQ(screen->_invoiceTotals->discountSlide()->x(), 41);
    tap(line(1)->field("discount"));
    settle(600);
    key("2");
    key("0");
    key("ok");
    settle(600);
    EXPECT_EQ(receipt()[1].value("discount").toDouble(), 20);
    EXPECT_EQ(receipt()[0].value("discount").toDouble(), 5);
    EXPECT_EQ(screen->_masterDiscountData, 0);
    EXPECT_EQ(plain(screen->_invoiceTotals->discountButton()->labelField()), "");
    EXPECT_DOUBLE_EQ(screen->_invoiceTotals->discountSlide()->x(), 0);

    // Swipe line 2 open and delete it: the rest renumber, identifiers are not given again.
    const QPointF from = at(line(1));
    // Six steps of 16 ms to the left. Distances are in design units and the pointer works in stage
    // pixels, hence the factor `ratio`.
    driver->drag(from, from - QPointF(90 * ratio, 0), 6, [this] { clock->advance(16); });
    settle(600);
    ASSERT_TRUE(line(1)->isOpen());
    // A tap on an open line's price does nothing.
    tap(line(1)->field("price"));
    EXPECT_FALSE(keypad->isOpen());
    tap(line(1)->deleteButton());
    settle(600);
    ASSERT_EQ(receipt().size(), 2);
    EXPECT_EQ(plain(line(0)->field("num")), "1.");
    EXPECT_EQ(plain(line(1)->field("num")), "2.");
    // The identifiers were 0, 1 and 2. Deleting the middle line leaves 0 and 2 while the numbers
    // shown close up to 1 and 2; the next article then gets identifier 3 and number 3.
    EXPECT_EQ(line(1)->_id(), 2);
    tap(tile(3));
    EXPECT_EQ(line(2)->_id(), 3);
    EXPECT_EQ(plain(line(2)->field("num")), "3.");

    // A vertical drag on a line scrolls the list and leaves the line closed.
    const QPointF l0 = at(line(0));
    driver->drag(l0, l0 + QPointF(0, 40 * ratio), 6, [this] { clock->advance(16); });
    settle(600);
    EXPECT_FALSE(line(0)->isOpen());
    EXPECT_EQ(line(0)->boxX(), 0);
}

// One decision at 20 units: a mainly sideways move slides the line and the receipt stays
// where it is whatever the pointer does next; any other move drags the receipt, the line shut.
TEST_F(ScreenInvoiceTest, ALineSlidesOrHandsOverToTheReceiptNeverBoth)
{
    struct Case
    {
        const char* name;
        QPointF first; // the move that decides, from the press point
        QPointF drift; // where the pointer goes on to before the release
        // Offset of the line's box just before the release: the pointer's own sideways distance if
        // the line slides, 0 if the receipt took the drag.
        qreal boxHeld;
        bool listDrags;
        bool openAfter;
    };
    // Offsets are from the press point, in design units. At -70 the line stays open after the
    // release, while at -40 it springs back. The last case moves 25 both ways: equal distances do
    // not count as sideways, so the receipt gets the drag.
    const Case cases[] = {
        {"sideways, then down", {-30, 5}, {-70, 60}, -70, false, true},
        {"sideways, then up", {-30, -5}, {-40, -70}, -40, false, false},
        {"down first", {5, 30}, {-80, 60}, 0, true, false},
        {"diagonal, equal distances", {-25, 25}, {-80, 30}, 0, true, false},
    };
    showSales();
    for (int i = 0; i < 4; ++i) {
        tap(tile(i));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceListItem* l = line(1);
        ASSERT_FALSE(l->isOpen());
        // The events tell who took the gesture: exactly one of the two kinds must have come,
        // matching whether the list moved.
        EventRecorder moves(l->events(), {"moveUpDown", "moveLeftRight"});
        const double before = screen->_invoiceList->position();
        const QPointF press = at(l);
        driver->press(press);
        clock->advance(16);
        driver->move(press + c.first * ratio);
        clock->advance(16);
        // A point halfway between the deciding move and the final one, so that the change of
        // direction arrives in steps: for the first case (-50, 32.5), between (-30, 5) and (-70,
        // 60).
        driver->move(press + (c.first + c.drift) / 2 * ratio);
        clock->advance(16);
        driver->move(press + c.drift * ratio);
        clock->advance(16);
        EXPECT_DOUBLE_EQ(l->boxX(), c.boxHeld);
        EXPECT_EQ(moves.count("moveUpDown") > 0, c.listDrags);
        EXPECT_EQ(moves.count("moveLeftRight") > 0, !c.listDrags);
        EXPECT_EQ(screen->_invoiceList->position() != before, c.listDrags);
        driver->release(press + c.drift * ratio);
        // Long enough for the receipt's movement and for the line's opening or springing back to
        // end, so the next case starts from rest.
        settle(3000);
        EXPECT_EQ(l->isOpen(), c.openAfter);
        if (l->isOpen()) {
            // Shuts the line again with a swipe to the right, because each case works on the same
            // line and asserts that it starts closed.
            driver->drag(at(l), at(l) + QPointF(90 * ratio, 0), 6, [this] { clock->advance(16); });
            settle(700);
        }
    }
}

// Print order saves the receipt first and prints what was stored; a save that fails ends
// it there, so the order stored earlier is never printed in place of the receipt shown.
TEST_F(ScreenInvoiceTest, PrintOrderStopsWhenItsSaveFails)
{
    // The Print order button is shown only with open orders switched on, so the setting has to be
    // written before the screen is.
    Settings::_writeLocalSettings("orders", "1");
    showSales({{"restart", true}, {"order_id", "new"}, {"position_id", 4}});
    ASSERT_TRUE(screen->_invoiceTotals->printOrderButton()->isVisible());
    tap(tile(0));
    screen->_saveTapped();
    // The first save replaces "new" with the identifier of the stored order. All the cases below
    // work on this order, and its identifier must survive each of them.
    ASSERT_TRUE(waitFor([this] { return screen->_orderID != "new"; }));
    settle();
    const QString id = screen->_orderID;

    struct Case
    {
        const char* name;
        std::function<void()> change; // what the receipt becomes before Print order
        const char* trigger;          // a refusal of the store, or none
        const char* failure;          // the save's failure event, or none
        int storedLines;              // the stored order's lines afterwards
    };
    // The order of the cases matters. The stored order has one line from the first save; a refused
    // insert must leave that line in place, so the removal of the old lines may not stand alone.
    // The second case empties the receipt, and the third then adds two articles to it, which gives
    // 2 stored lines and not 4.
    const Case cases[] = {
        {"the new lines are refused", [this] { tap(tile(1)); },
         "CREATE TRIGGER refuse BEFORE INSERT ON orders_content "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "orderSaveError", 1},
        {"emptied, the delete is refused", [this] { screen->_resetInvoice(); },
         "CREATE TRIGGER refuse BEFORE DELETE ON orders BEGIN SELECT RAISE(ABORT, 'busy'); END",
         "orderDeleteError", 1},
        {"saved",
         [this] {
             tap(tile(1));
             tap(tile(2));
         },
         nullptr, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        if (c.trigger) {
            ASSERT_TRUE(sql(c.trigger));
        }
        // Set up after the receipt has been changed and the refusal is in place, so the counts
        // cover just this tap on Print order.
        EventRecorder order(OrderHandler::dispatcher(),
                            {"orderSaved", "orderSaveError", "orderDeleteError", "orderReady",
                             "orderPrinted", "orderPrintError"});
        tap(screen->_invoiceTotals->printOrderButton());
        ASSERT_TRUE(order.waitFor({"orderSaved", "orderSaveError", "orderDeleteError"}, 10000));
        // After a failed save this wait is expected to run out: the 1.5 s are the chance for a
        // wrongly started print to show itself. After a good save either outcome ends it, since
        // the test asks whether printing was tried and not whether a printer answered.
        waitFor([&] { return order.count("orderPrinted") + order.count("orderPrintError") > 0; },
                c.failure ? 1500 : 10000);
        settle(300);
        const bool failed = c.failure != nullptr;
        if (failed) {
            EXPECT_EQ(order.count(c.failure), 1);
        }
        EXPECT_EQ(order.count("orderReady"), failed ? 0 : 1)
            << order.types().join(",").toStdString();
        EXPECT_EQ(order.count("orderPrinted") + order.count("orderPrintError"), failed ? 0 : 1);
        // The touch blocker must be off after a failure as well, or the screen would stay locked.
        EXPECT_FALSE(blocker->isActive());
        EXPECT_EQ(screen->saveEnabled(), failed) << "a failed save may be tried again";
        EXPECT_EQ(screen->saveButton()->label(), "Save");
        EXPECT_EQ(screen->_orderID, id);
        if (c.trigger) {
            // The refusal would otherwise carry over into the next case, and creating a trigger of
            // the same name again would fail.
            ASSERT_TRUE(sql("DROP TRIGGER refuse"));
        }
        EXPECT_EQ(
            value("SELECT COUNT(*) FROM orders_content WHERE order_id = :id", {{"id", id}}).toInt(),
            c.storedLines);
    }
}

// Confirming stores the text and shuts the line; cancelling keeps the earlier note and leaves the
// line open.
TEST_F(ScreenInvoiceTest, NoteConfirmedOrCancelled)
{
    showSales();
    tap(tile(0));
    const QPointF from = at(line(0));
    driver->drag(from, from - QPointF(90 * ratio, 0), 6, [this] { clock->advance(16); });
    settle(600);
    ASSERT_TRUE(line(0)->isOpen()) << line(0)->boxX();
    tap(line(0)->noteButton());
    settle(600);
    ASSERT_TRUE(screen->_noteDialog->_dialogOpened());
    EXPECT_TRUE(screen->hasOpenDialog());
    // The text is put straight into the input field, so no keyboard is involved in this test.
    screen->_noteDialog->input()->_setInputValue("brez sladkorja");
    tap(screen->_noteDialog->okButton());
    settle(600);
    EXPECT_EQ(receipt()[0].value("short_desc").toString(), "brez sladkorja");
    EXPECT_TRUE(line(0)->noteButton()->isSelected());
    EXPECT_FALSE(line(0)->isOpen());

    // The line was shut by the confirmation, and its note button is reached by swiping it open
    // again.
    driver->drag(at(line(0)), at(line(0)) - QPointF(90 * ratio, 0), 6,
                 [this] { clock->advance(16); });
    settle(600);
    tap(line(0)->noteButton());
    settle(600);
    screen->_noteDialog->input()->_setInputValue("other");
    tap(screen->_noteDialog->cancelButton());
    settle(600);
    EXPECT_EQ(receipt()[0].value("short_desc").toString(), "brez sladkorja");
    EXPECT_TRUE(line(0)->isOpen());
}

namespace {

// Takes variants so that one helper can build numbers, numeric texts and nonsense. The rate is a
// fraction, 0.22 for 22 %, and the price is net.
QVariantMap transferLine(const QVariant& art, const QVariant& price, const QVariant& vat,
                         const QVariant& qty, const QVariant& discount = 0)
{
    return {{"art_id", art},       {"title", "T" + art.toString()},
            {"code", "C"},         {"price", price},
            {"vat", vat},          {"quantity", qty},
            {"discount", discount}};
}

} // namespace

TEST_F(ScreenInvoiceTest, TransferredDocumentsAreCheckedAndLoadedWithoutMerging)
{
    struct Case
    {
        const char* name;
        QVariant doc;
        bool valid;
    };
    const QVariantMap head{{"employee_id", 1}};
    // A numeric text counts as a number, and a missing discount as none, but one that is there and
    // is no number makes the document invalid. A line with article 0 is dropped before its fields
    // are looked at, so even a price of "abc" does no harm there.
    const Case cases[] = {
        {"no content", QVariantMap{{"head", head}}, true},
        {"texts of numbers",
         QVariantMap{{"head", head},
                     {"content", QVariantList{transferLine("9", "10", "0.22", "2")}}},
         true},
        {"head not an object", QVariantMap{{"head", "x"}, {"content", QVariantList{}}}, false},
        {"no head", QVariantMap{{"content", QVariantList{}}}, false},
        {"content not an array", QVariantMap{{"head", head}, {"content", QVariantMap{}}}, false},
        {"price no number",
         QVariantMap{{"head", head}, {"content", QVariantList{transferLine(9, "abc", 0.22, 1)}}},
         false},
        {"negative vat",
         QVariantMap{{"head", head}, {"content", QVariantList{transferLine(9, 10, -0.22, 1)}}},
         false},
        {"missing discount is none",
         QVariantMap{{"head", head},
                     {"content", QVariantList{QVariantMap{
                                     {"art_id", 9}, {"price", 1}, {"vat", 0}, {"quantity", 1}}}}},
         true},
        {"discount no number",
         QVariantMap{{"head", head}, {"content", QVariantList{transferLine(9, 10, 0.22, 1, "x")}}},
         false},
        {"bad line without article is dropped",
         QVariantMap{{"head", head}, {"content", QVariantList{transferLine(0, "abc", 0, 1)}}},
         true},
        {"not an object", QVariant(QStringLiteral("x")), false},
    };
    // The check is static and works on the document alone, so it runs here before the screen has
    // been shown.
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenInvoice::transferValid(c.doc), c.valid) << c.name;
    }

    showSales();
    tap(tile(0));
    // Five lines go in and four come out: the one with article 0 is dropped, the two equal returns
    // stay apart, and the article missing from data.db is kept. The tile tapped before must be
    // gone, since the show asks for a restart.
    const QVariantMap doc{
        {"head", QVariantMap{{"employee_id", 1},
                             {"partner_id", 3},
                             {"partner_title", "Kavarna Lipa d.o.o."},
                             {"doc_title", "Ponudba 12"}}},
        {"content", QVariantList{transferLine(9, 10, 0.22, 2), transferLine(1, 1.5, 0.22, -1),
                                 transferLine(1, 1.5, 0.22, -1), transferLine(0, 5, 0, 1),
                                 transferLine(777777, 4, 0.095, 1)}}};
    ASSERT_TRUE(ScreenInvoice::transferValid(doc));
    screen->_show({{"restart", true}, {"data", doc}});
    // Checked straight after the call, before the event loop runs again: while the lines are
    // loading a second document has to be turned away, or the two could mix.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(screen->acceptsTransfer());
    EXPECT_TRUE(waitFor([this] { return !screen->isLoading(); }));
    const QList<QVariantMap> r = receipt();
    ASSERT_EQ(r.size(), 4);
    // Net 10 with 22 % tax gives 12.2 gross, and two of them 24.4.
    EXPECT_DOUBLE_EQ(r[0].value("price").toDouble(), 12.2);
    EXPECT_DOUBLE_EQ(r[0].value("total_price").toDouble(), 24.4);
    EXPECT_EQ(r[1].value("quantity").toDouble(), -1);
    EXPECT_EQ(r[2].value("quantity").toDouble(), -1);
    EXPECT_EQ(r[3].value("vat_percents").toDouble(), 0); // no such article here
    EXPECT_EQ(screen->_partnerData.value("title").toString(), "Kavarna Lipa d.o.o.");
    EXPECT_EQ(screen->_partnerData.value("id").toInt(), 3); // the sender's id
    EXPECT_EQ(screen->_transferHead.value("doc_title").toString(), "Ponudba 12");
    EXPECT_EQ(plain(screen->_invoiceTotals->partnerButton()->labelField()), "Kavarna Lipa d.o.o.");
    EXPECT_EQ(plain(screen->_invoiceTotals->discountButton()->labelField()), "");
    EXPECT_TRUE(screen->acceptsTransfer());
}

TEST_F(ScreenInvoiceTest, PartnerAndDiscountButtonsSlideOpenShowingTheirTexts)
{
    showSales();
    InvoiceTotals* totals = screen->_invoiceTotals;
    CustomButton* partner = totals->partnerButton();
    // Closed, only the icon shows: the text area lies outside the slot and takes no press.
    ASSERT_DOUBLE_EQ(totals->partnerSlide()->x(), 0);
    // A point in the middle of the button's text area, given in the button's own coordinates. The
    // same point is probed again once the slide is open; `mapToScene` carries it along with the
    // slide, so it is then inside the slot.
    const QPointF textArea = partner->mapToScene(QPointF(InvoiceTotals::kPartnerOpenX / 2, 28));
    EXPECT_NE(DisplayObject::targetAt(stage->scene(), textArea), partner);
    EXPECT_EQ(DisplayObject::targetAt(stage->scene(), at(totals->partnerIcon())), partner);

    totals->_partnerSet(QVariantMap{{"title", "Gostilna Pri Lipi d.o.o. Ljubljana"}});
    totals->_discountSet(10);
    // The cut falls after 20 characters, "Gostilna Pri Lipi d.", whose own full stop makes four
    // dots with the three that are added.
    EXPECT_EQ(plain(partner->labelField()), "Gostilna Pri Lipi d...."); // 20 and "..."
    EXPECT_TRUE(partner->isSelected());
    EXPECT_EQ(plain(totals->discountButton()->labelField()), "10%");
    // 0.1 s into the 0.5 s strong ease-out: well ahead of an even pace, not there yet.
    settle(100);
    // After 0.1 s of 0.5 s an even pace would have covered a fifth of the way. Asking for more
    // than half, but less than all, tells the ease-out from both a linear slide and a jump.
    const qreal partnerX = totals->partnerSlide()->x();
    EXPECT_GT(partnerX, 0.5 * InvoiceTotals::kPartnerOpenX);
    EXPECT_LT(partnerX, InvoiceTotals::kPartnerOpenX);
    EXPECT_GT(totals->discountSlide()->x(), 0.5 * InvoiceTotals::kDiscountOpenX);
    settle(500);
    EXPECT_DOUBLE_EQ(totals->partnerSlide()->x(), 135);
    EXPECT_DOUBLE_EQ(totals->discountSlide()->x(), 41);
    const QPointF textOpen = partner->mapToScene(QPointF(InvoiceTotals::kPartnerOpenX / 2, 28));
    EXPECT_EQ(DisplayObject::targetAt(stage->scene(), textOpen), partner);
    SceneRenderer::saveStage(*stage, "sales_totals_open");

    // The clear button closes both.
    tap(screen->clearButton());
    EXPECT_EQ(plain(partner->labelField()), "");
    EXPECT_FALSE(partner->isSelected());
    settle(600);
    // The texts are gone as soon as the button is tapped, but the slides take their time to close,
    // hence the wait before their positions are read.
    EXPECT_DOUBLE_EQ(totals->partnerSlide()->x(), 0);
    EXPECT_DOUBLE_EQ(totals->discountSlide()->x(), 0);
    SceneRenderer::saveStage(*stage, "sales_totals_closed");
}

TEST_F(ScreenInvoiceTest, ANewOpenOrderFollowsTheHighestStoredNumber)
{
    // An order stored but never counted (a kill between the save and the raise) is not
    // numbered twice.
    Settings::_writeLocalSettings("orders", "1");
    Settings::_writeLocalSettings("orders_doc_last_number", "5");
    Settings::_writeLocalSettings("orders_doc_last_year", "2026");
    // The counter says 5 while an order 9 exists under the same prefixes. The new order has to
    // take 10, and the counter then moves past it to 11 instead of going from 5 to 6.
    ASSERT_TRUE(sql("INSERT INTO orders (id, doc_number, doc_prefix, pos_prefix, active) "
                    "VALUES (900, 9, '2026', :pos, 1)",
                    {{"pos", Settings::text("doc_prefix")}}));
    showSales({{"restart", true}, {"order_id", "new"}, {"position_id", 4}});
    tap(tile(0));
    screen->_saveTapped();
    EXPECT_TRUE(waitFor([this] { return screen->_orderID != "new"; }));
    settle();
    EXPECT_EQ(
        value("SELECT doc_number FROM orders WHERE id = :id", {{"id", screen->_orderID}}).toInt(),
        10);
    EXPECT_EQ(Settings::text("orders_doc_last_number"), "11");
}

// Follows one order through its life: saved with number 5, reopened, saved again under the same
// number, then emptied and so deleted. After that the clock moves into the next year for a new
// order. The year reset is switched on at the start for that last step.
TEST_F(ScreenInvoiceTest, OpenOrdersSavedReopenedAndEmptiedAcrossAYear)
{
    Settings::_writeLocalSettings("orders", "1");
    Settings::_writeLocalSettings("orders_doc_last_number", "5");
    Settings::_writeLocalSettings("orders_doc_last_year", "2026");
    Settings::_writeLocalSettings("doc_fy_reset", "1");
    showSales({{"restart", true},
               {"order_id", "new"},
               {"position_id", 4},
               {"position_title", "Terasa / 4"},
               {"position_note", "okno"}});
    EXPECT_TRUE(screen->saveButton()->isVisible());
    EXPECT_EQ(plain(screen->positionField()), "Terasa / 4 - okno");
    tap(tile(0));
    tap(tile(1));
    // Two return lines of one article stay two lines through a save and a reload.
    screen->_invoiceList->_addItem(tile(1)->_artData(), false, false, false);
    // The return line was added by a direct call because a tap on tile 1 would have merged with
    // the line above it.
    tap(line(2)->field("quantity"));
    settle(600);
    // "minus" without any digit turns the quantity 1 into -1.
    key("minus");
    key("ok");
    settle(600);
    // Copies the record of the return line, -1 included, to get a second line equal to it.
    screen->_invoiceList->_addItem(receipt()[2], false, false, false);
    ASSERT_EQ(receipt().size(), 4);
    EXPECT_EQ(receipt()[3].value("quantity").toDouble(), -1);

    screen->_saveTapped();
    EXPECT_TRUE(waitFor([this] { return screen->_orderID != "new"; }));
    settle();
    const QString id = screen->_orderID;
    EXPECT_FALSE(screen->saveEnabled());
    EXPECT_EQ(menu->countUpdates, 1);
    const QVariantMap head =
        rows("SELECT * FROM orders WHERE id = :id", {{"id", id}}).value(0).toMap();
    // The order takes the number in the setting, 5, and the setting then moves on to 6, the number
    // for the order after it.
    EXPECT_EQ(head.value("doc_number").toInt(), 5);
    EXPECT_EQ(head.value("doc_prefix").toString(), "2026");
    EXPECT_EQ(head.value("active").toInt(), 1);
    EXPECT_EQ(head.value("position_title").toString(), "Terasa / 4");
    EXPECT_EQ(head.value("employee_title").toString(), "Marko Kovač");
    EXPECT_EQ(Settings::text("orders_doc_last_number"), "6");
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM orders_content WHERE order_id = :id", {{"id", id}}).toInt(), 4);

    // Reopened: stored tax rate and unit, gross price from the net one, lines kept apart.
    showSales({{"restart", true},
               {"order_id", id},
               {"position_id", 4},
               {"position_title", "Terasa / 4"}});
    EXPECT_TRUE(waitFor([this] { return !screen->isLoading(); }));
    ASSERT_EQ(receipt().size(), 4);
    EXPECT_EQ(receipt()[2].value("quantity").toDouble(), -1);
    EXPECT_EQ(receipt()[3].value("quantity").toDouble(), -1);
    // A reopened order can be saved at once, whereas a save just done switches the button off
    // until something changes.
    EXPECT_TRUE(screen->saveEnabled());

    // Saved again: lines replaced, number and start kept.
    tap(tile(2));
    screen->_saveTapped();
    // The identifier of a stored order does not change on a further save, so the end of this one
    // is seen by the save button switching off.
    EXPECT_TRUE(waitFor([this] { return !screen->saveEnabled(); }));
    settle();
    EXPECT_EQ(screen->_orderID, id);
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM orders_content WHERE order_id = :id", {{"id", id}}).toInt(), 5);
    EXPECT_EQ(value("SELECT doc_number FROM orders WHERE id = :id", {{"id", id}}).toInt(), 5);
    EXPECT_EQ(Settings::text("orders_doc_last_number"), "6");

    // Emptied and saved: the order goes.
    screen->_resetInvoice();
    screen->_saveTapped();
    // With the stored order deleted the screen goes back to "new", so the next save creates an
    // order instead of writing to one that is gone.
    EXPECT_TRUE(waitFor([this] { return screen->_orderID == "new"; }));
    settle();
    EXPECT_EQ(value("SELECT COUNT(*) FROM orders WHERE id = :id", {{"id", id}}).toInt(), 0);

    // The first new order of the next year takes number 1.
    clock->clock().setNow(QDateTime(QDate(2027, 1, 2), QTime(8, 0)));
    tap(tile(0));
    screen->_saveTapped();
    EXPECT_TRUE(waitFor([this] { return screen->_orderID != "new"; }));
    settle();
    EXPECT_EQ(
        value("SELECT doc_number FROM orders WHERE id = :id", {{"id", screen->_orderID}}).toInt(),
        1);
    // The counter stood at 6 for 2026. The new year set it back to 1, the order took that, and 2
    // is now the next.
    EXPECT_EQ(Settings::text("orders_doc_last_number"), "2");
    EXPECT_EQ(Settings::text("orders_doc_last_year"), "2027");
}

// The stored line keeps only the sale; the article gives the rest when the order is reopened.
TEST_F(ScreenInvoiceTest, AReopenedOrderLineTakesBarCodeTaxAndPictureFromItsArticle)
{
    Settings::_writeLocalSettings("orders", "1");
    // Written before the show, so that the tiles, and through them the lines saved, already carry
    // the picture names.
    ASSERT_TRUE(sql("UPDATE articles SET image_file_local = 'art_' || id || '.png'"));
    showSales({{"restart", true}, {"order_id", "new"}});
    tap(tile(0));
    tap(tile(1));
    const QList<QVariantMap> saved = receipt();
    ASSERT_EQ(saved.size(), 2);
    screen->_saveTapped();
    EXPECT_TRUE(waitFor([this] { return screen->_orderID != "new"; }));
    settle();
    showSales({{"restart", true}, {"order_id", screen->_orderID}});
    EXPECT_TRUE(waitFor([this] { return !screen->isLoading(); }));
    const QList<QVariantMap> reopened = receipt();
    ASSERT_EQ(reopened.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const int id = saved[i].value("id").toInt();
        EXPECT_EQ(reopened[i].value("id").toInt(), id);
        EXPECT_EQ(reopened[i].value("bar_code").toString(), articleBarCode(id));
        // Guards the comparison above: two empty bar codes would be equal as well.
        EXPECT_FALSE(articleBarCode(id).isEmpty());
        EXPECT_EQ(reopened[i].value("image").toString(), QStringLiteral("art_%1.png").arg(id));
        for (const char* k : {"vat_percents", "vat_nontaxable_id"}) {
            EXPECT_DOUBLE_EQ(reopened[i].value(k).toDouble(), saved[i].value(k).toDouble())
                << i << " " << k;
        }
        // The rate comes back from the article, but `vat_id` stays null on a reopened line.
        EXPECT_TRUE(reopened[i].value("vat_id").isNull());
        // Two missing rates would both read as 0 and compare equal; a rate above 0 shows that the
        // comparison meant something.
        EXPECT_GT(saved[i].value("vat_percents").toDouble(), 0);
    }
}

// Works with categories too long to be read in one go, so tiles arrive in pages and a tab can be
// left while its later pages are still on the way.
class ScreenInvoiceLargeCategories : public ScreenInvoiceTest
{
protected:
    // Six categories of 100 articles: more than one screen of tiles each.
    void SetUp() override { setUpWith({"--catalogue", "600"}); }

    // The category's articles as a full read of data.db gives them, in link order.
    QList<QVariantMap> expectedRecords(const QVariant& catId)
    {
        QList<QVariantMap> out;
        for (const QVariant& r :
             rows("SELECT t2.* FROM categories_links t1 LEFT JOIN articles t2 ON t2.id = "
                  "t1.art_id WHERE t1.cat_id = :c ORDER BY t1.order_num ASC",
                  {{"c", catId}})) {
            // The expected records go through the same conversion as the tiles. The comparison
            // therefore checks which articles are shown, in what order and whether they are
            // complete, not the conversion itself.
            out << ArtData::fromArticle(r.toMap(), ArtData::Source::Tile);
        }
        return out;
    }
    // An `ASSERT_` in here ends only this helper: the test is marked as failed but goes on with
    // its next step.
    void expectGridOf(const QVariant& catId)
    {
        const QList<QVariantMap> expected = expectedRecords(catId);
        ASSERT_GT(expected.size(), 62); // beyond the first page read
        const auto& items = screen->artList()->_items();
        ASSERT_EQ(items.size(), expected.size()) << catId.toString().toStdString();
        for (int i = 0; i < items.size(); ++i) {
            const QVariantMap& shown = static_cast<ArtListItem*>(items[i])->_artData();
            // The keys are compared first, so a field that is missing or extra is reported too.
            // Values are compared as texts, so a number and its text form count as equal.
            ASSERT_EQ(shown.keys(), expected[i].keys()) << i;
            for (const QString& k : shown.keys()) {
                ASSERT_EQ(shown.value(k).toString(), expected[i].value(k).toString())
                    << i << " " << k.toStdString();
            }
            // Two columns filled row by row: tile 5 stands in column 5 % 2 = 1 and, by integer
            // division, in row 5 / 2 = 2.
            EXPECT_DOUBLE_EQ(items[i]->x(), (i % 2) * ArtListItem::W) << i;
            EXPECT_DOUBLE_EQ(items[i]->y(), (i / 2) * ArtListItem::H) << i;
        }
    }
    ScrollListItem* tab(int i) const { return screen->catsList()->_items().at(i); }
};

TEST_F(ScreenInvoiceLargeCategories, AllArticlesOfATabInLinkOrderAndOnlyTheLastTabsArticles)
{
    showSales();
    const QVariant first = tab(0)->_itemData().value("cat_id");
    expectGridOf(first);

    // Tiles of the rest of the category add the article they show.
    screen->artList()->_focusItem(tile(99));
    // Tile 99 lies far below the visible part of the grid; it was scrolled into view first because
    // a tap goes to a place on the stage.
    tap(tile(99));
    EXPECT_EQ(receipt().value(0).value("id"), tile(99)->_artData().value("id"));

    // Two tabs in a row: the first tab's late pages never reach the second tab's grid.
    tap(tab(1));
    tap(tab(2));
    ASSERT_TRUE(waitFor([this] { return screen->artList() && !screen->articlesLoading(); }));
    // Leaves time for a late page of the tab left behind to arrive; if it were added to this grid,
    // the size or order checked next would be wrong.
    settle(100);
    expectGridOf(tab(2)->_itemData().value("cat_id"));

    // Away from a tab once its first page shows, while the rest is read.
    tap(tab(3));
    // Waits for the grid alone and not for the end of loading, so that the next tap falls between
    // the first page and the rest.
    ASSERT_TRUE(waitFor([this] { return screen->artList() != nullptr; }));
    tap(tab(0));
    ASSERT_TRUE(waitFor([this] { return screen->artList() && !screen->articlesLoading(); }));
    settle(100);
    expectGridOf(first);
}

TEST_F(ScreenInvoiceLargeCategories, TilesWithAnImageShowOneOfFivePicturesAndTheTitleBesideIt)
{
    // Every other article of the first category names a local image.
    const QVariant first = value("SELECT id FROM categories ORDER BY order_num LIMIT 1").toString();
    // Every second link of the 100 in the category gives the 50 tiles with an image counted below.
    // The update comes before the show, because the tiles take the name from the article when they
    // are read.
    ASSERT_TRUE(sql("UPDATE articles SET image_file_local = 'art_' || id || '.png' WHERE id IN "
                    "(SELECT art_id FROM categories_links WHERE cat_id = :c AND order_num % 2 = 0)",
                    {{"c", first}}));
    showSales();
    QSet<int> pictures;
    int withImage = 0;
    for (ScrollListItem* item : screen->artList()->_items()) {
        const auto* t = static_cast<ArtListItem*>(item);
        const QString image = t->_artData().value("image").toString();
        EXPECT_EQ(t->hasImage(), !image.isEmpty()) << t->titleText().toStdString();
        if (!t->hasImage()) {
            // 0 stands for no picture; tiles with an image have one from 1 to 5. Without an image
            // the title moves to the left edge, at 13 units.
            EXPECT_EQ(t->picture(), 0);
            EXPECT_TRUE(t->imageRect().isNull());
            EXPECT_DOUBLE_EQ(t->titleRect().left(), 13);
            continue;
        }
        ++withImage;
        EXPECT_EQ(image, QStringLiteral("art_%1.png").arg(t->_artData().value("id").toInt()));
        EXPECT_GE(t->picture(), 1);
        EXPECT_LE(t->picture(), 5);
        pictures << t->picture();
        // Title and picture may not overlap, and the title has to end within the tile.
        EXPECT_GT(t->titleRect().left(), t->imageRect().right());
        EXPECT_LE(t->titleRect().right(), ArtListItem::W);
    }
    EXPECT_EQ(withImage, 50);
    // Fifty picks at random: more than one picture (all alike has odds of 5 to the -49).
    EXPECT_GT(pictures.size(), 1);
    SceneRenderer::saveStage(*stage, "sales_image_tiles");
}

// Print order depends on the orders setting alone and shows even without a printer. The drawer
// button needs both its own setting and a printer: "noprinter" and an empty type hide it.
TEST_F(ScreenInvoiceTest, PrintOrderAndDrawerButtonsLineUpFromTheLeftEdgeOfTheirRow)
{
    struct Case
    {
        const char* orders;
        const char* printing;
        const char* drawer;
        bool printShown;
        bool drawerShown;
        qreal printX;
        qreal drawerX;
    };
    // With both shown the drawer stands at 53, to the right of Print order; alone it moves up to
    // 0. The positions given for a hidden button are fillers and are not checked.
    const QList<Case> cases = {
        {"1", "LAN", "1", true, true, 0, 53},       {"0", "LAN", "1", false, true, 0, 0},
        {"1", "noprinter", "1", true, false, 0, 0}, {"1", "", "1", true, false, 0, 0},
        {"1", "BT", "0", true, false, 0, 0},
    };
    showSales();
    InvoiceTotals* totals = screen->_invoiceTotals;
    for (const Case& c : cases) {
        const std::string name =
            std::string("orders ") + c.orders + ", printer " + c.printing + ", drawer " + c.drawer;
        Settings::_writeLocalSettings("orders", c.orders);
        Settings::_writeLocalSettings("printing_type", c.printing);
        Settings::_writeLocalSettings("printing_open_drawer", c.drawer);
        // Makes the panel read the settings again without a new show; the wait lets it come to
        // rest before positions are measured.
        totals->_restartTotals();
        settle(600);
        CustomButton* print = totals->printOrderButton();
        CustomButton* drawer = totals->drawerButton();
        EXPECT_EQ(print->isVisible(), c.printShown) << name;
        EXPECT_EQ(drawer->isVisible(), c.drawerShown) << name;
        if (c.printShown) {
            EXPECT_DOUBLE_EQ(print->x(), c.printX) << name;
        }
        if (c.drawerShown) {
            EXPECT_DOUBLE_EQ(drawer->x(), c.drawerX) << name;
        }
        // Shown, each can be tapped where it stands: nothing of the panel lies over it.
        for (CustomButton* b : {print, drawer}) {
            if (b->isVisible()) {
                // Asks what a press at the button's centre would hit, which a check of visibility
                // alone would not tell.
                EXPECT_EQ(DisplayObject::targetAt(stage->scene(), at(b)), b) << name;
            }
        }
        // Only the first case shows both buttons, so the picture is saved once.
        if (c.printShown && c.drawerShown) {
            SceneRenderer::saveStage(*stage, "sales_totals_actions");
        }
    }
}
