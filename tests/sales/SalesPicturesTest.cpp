/*
 * Saves pictures of the sales screen in typical states, at two window sizes: a receipt with
 * special lines, a search, the note dialog and the discount dialog. The states are set up one
 * after another on the same scene, so each picture depends on the steps before it. What is checked
 * is that a file was written and has the right size; the look is left to whoever opens the
 * pictures.
 */
#include "SalesScene.h"

#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceListItem.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/MasterDiscountDialog.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "support/SceneRenderer.h"

#include <QImage>

namespace {

struct Size
{
    const char* name;
    // The size of the stage in pixels, while ratio is the scale of its layers. At 1.8, 1920x1440
    // leaves about 1067x800 units of layout, so the second size is not just an enlarged first one.
    QSize pixels;
    double ratio;
};

class SalesPictures : public SalesScene, public ::testing::WithParamInterface<Size>
{
protected:
    void SetUp() override { setUpWith({}, GetParam().pixels, GetParam().ratio); }
    // Gives for example sales_receipt_960x720, so the two sizes do not overwrite each other's
    // files.
    QString name(const char* what) const
    {
        return QStringLiteral("sales_%1_%2")
            .arg(QLatin1String(what), QLatin1String(GetParam().name));
    }
    void save(const char* what)
    {
        // Lets running animations finish before the picture is taken.
        settle(700);
        const QString path = SceneRenderer::saveStage(*stage, name(what));
        ASSERT_FALSE(path.isEmpty());
        const QImage image(path);
        EXPECT_EQ(image.size(), GetParam().pixels);
    }
    InvoiceListItem* line(int i) const { return screen->_invoiceList->lines().at(i); }
};

} // namespace

TEST_P(SalesPictures, ReceiptSearchAndDialogs)
{
    // Some articles name an image: their tiles show a picture beside the title.
    ASSERT_TRUE(sql("UPDATE articles SET image_file_local = 'art.png' WHERE id % 3 = 0"));
    showSales();
    ASSERT_TRUE(screen->artList());
    auto& items = screen->artList()->_items();
    for (int i : {0, 1, 2, 3}) {
        tap(items.at(i));
    }
    // A return line, a discounted line and one slid open.
    line(1)->_artData().insert("quantity", -1);
    // The quantity was written straight into the data; adding 0 keeps it at -1 but passes it
    // through the line's own method.
    line(1)->_addQuantity(0);
    line(2)->_setDiscount(10);
    screen->_partnerData = {{"title", "Gostilna Pri Lipi d.o.o. Ljubljana"}};
    screen->_invoiceTotals->_partnerSet(screen->_partnerData);
    screen->_invoiceTotals->_discountSet(10);
    const QPointF from = SceneDriver::centreOf(line(3));
    settle(4500); // the add highlights fade
    // The distance is given in layout units: 90 becomes 162 pixels at a ratio of 1.8.
    driver->drag(from, from - QPointF(90 * ratio, 0), 6, [this] { clock->advance(16); });
    save("receipt");

    menu->searchGo("čaj");
    waitFor(
        [this] { return screen->artList() && screen->artList()->mode() == ArtList::Mode::Search; });
    save("search");

    screen->_noteDialog->_show("Kapučino", "brez sladkorja");
    save("note_dialog");
    screen->_noteDialog->_hide(true);

    screen->_masterDiscountDialog->_show();
    save("discount_dialog");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SalesPictures,
                         ::testing::Values(Size{"960x720", QSize(960, 720), 1},
                                           Size{"ratio1_8", QSize(1920, 1440), 1.8}),
                         [](const auto& p) {
                             // Test names should hold letters and digits alone, so the size names
                             // cannot serve here. A third size needs a name of its own, as names
                             // must not repeat.
                             return std::string(p.param.ratio == 1 ? "Design" : "Ratio18");
                         });
