#include "PrintingFixture.h"

#include "peripherals/Printing/PageImage.h"
#include "peripherals/Printing/PageRenderer.h"
#include "peripherals/Printing/PrintTextItem.h"
#include "ui/ImageItem.h"

#include <QFontInfo>
#include <QRawFont>

namespace {

class PageImageRender : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        set(SettingsKeys::printing_type, "os_driver");
        setInvoiceTemplate(R"(<text cols="42"></text>)");
    }
    std::unique_ptr<PageImage> page(const QString& markup, const QVariantMap& data = {})
    {
        return std::move(TemplateHelper::_parsePrintTemplate(markup, data, "utf-8", "sprite").page);
    }
    static QList<QGraphicsItem*> items(const PageImage& p) { return p.childItems(); }
    static PrintTextItem* text(QGraphicsItem* item) { return dynamic_cast<PrintTextItem*>(item); }
};

} // namespace

TEST(EcrText, LinesOfTheTerminalText)
{
    struct Case
    {
        const char* name;
        const char* markup;
        const char* text;
    };
    const Case cases[] = {
        {"three lines",
         R"(<text>Hello</text><new_line></new_line><barcode type="1">AB</barcode><new_line></new_line><text cols="5" align="right">ab</text>)",
         "1Hello<CR>5AB<CR>1   ab"},
        {"ends with a new_line", "<text>a</text><new_line></new_line>", "1a<CR>1"},
        {"barcode first", R"(<barcode>123</barcode><new_line></new_line>)", "5123<CR>1"},
        {"type 2", R"(<barcode type="2">1</barcode>)", "1Not supported"},
        {"type 3", R"(<barcode type="3">1</barcode>)", "1Not supported"},
        {"type 9", R"(<barcode type="9">1</barcode>)", "1Unknown"},
        {"empty barcode", R"(<text>a</text><barcode></barcode>)", "1a"},
        {"closing text block", R"(<text cols="8" empty="false">ab</text><text>c</text>)",
         "1ab      <CR>1c"},
        {"style and size ignored", R"(<text style="bold" size="big" fontsize="20">x</text>)", "1x"},
        // A code after text on one line ends the line first.
        {"barcode after text", R"(<text>Total</text><barcode>9</barcode>)", "1Total<CR>59"},
        {"value with line break", R"(<text>a{%v%}</text>)", "1ab<CR>1c"},
    };
    for (const Case& c : cases) {
        const QVariantMap data{{"v", "b\nc"}};
        EXPECT_EQ(
            TemplateHelper::_parsePrintTemplate(QString::fromUtf8(c.markup), data, "utf-8", "ecr")
                .text,
            QString::fromUtf8(c.text))
            << c.name;
    }
}

TEST_F(PageImageRender, FontIsTheEmbeddedCousine)
{
    const QFont font = PrintTextItem::printFont();
    EXPECT_EQ(QFontInfo(font).family(), "Cousine");
    EXPECT_EQ(font.pixelSize(), 9);
    QFont bold = font;
    bold.setBold(true);
    EXPECT_TRUE(QRawFont::fromFont(bold).styleName().contains("Bold"));
    // The page width is N "-" of the print font, measured by the parse.
    TemplateHelper::_parsePrintTemplate({}, {}, "utf-8", "sprite");
    EXPECT_GT(TemplateHelper::columnWidthMax(), 150);
    EXPECT_DOUBLE_EQ(TemplateHelper::columnWidthMax(), PageRenderer::measureWidth(42));
}

TEST_F(PageImageRender, LinesAndPositions)
{
    auto p = page(
        R"(<text>Hello</text><new_line></new_line><text cols="8" empty="false">ab</text><text>c</text><new_line></new_line>)");
    ASSERT_EQ(items(*p).size(), 3);
    EXPECT_EQ(text(items(*p)[0])->plainText(), "Hello");
    EXPECT_EQ(items(*p)[0]->pos(), QPointF(0, 0));
    const qreal lineHeight = text(items(*p)[0])->size().height();
    EXPECT_EQ(text(items(*p)[1])->plainText(), "ab      ");
    EXPECT_EQ(items(*p)[1]->pos(), QPointF(0, lineHeight + 1));
    EXPECT_EQ(text(items(*p)[2])->plainText(), "c");
    EXPECT_EQ(items(*p)[2]->pos().y(), 2 * (lineHeight + 1));

    // A QR code of size 6 on the right, and the next line at x 0 below it.
    p = page(
        R"(<barcode type="1" size="6" align="right">12345</barcode><text>x</text><new_line></new_line>)");
    ASSERT_EQ(items(*p).size(), 2);
    auto* qr = dynamic_cast<ImageItem*>(items(*p)[0]);
    ASSERT_TRUE(qr);
    const qreal w = TemplateHelper::columnWidthMax();
    EXPECT_NEAR(qr->pos().x(), w - qr->size().width(), 1e-9);
    // 8 px a module, a quiet zone of 4 modules, scaled by 0.55.
    EXPECT_NEAR(qr->size().width(), (21 + 8) * 8 * 0.55, 1e-9);
    EXPECT_EQ(items(*p)[1]->pos(), QPointF(0, qr->size().height()));

    // Types 2 and 3 and unknown types print a notice line.
    p = page(
        R"(<barcode type="2">1</barcode><barcode type="3">1</barcode><barcode type="8">1</barcode>)");
    ASSERT_EQ(items(*p).size(), 3);
    EXPECT_EQ(text(items(*p)[0])->plainText(), "Not supported");
    EXPECT_EQ(text(items(*p)[1])->plainText(), "Not supported");
    EXPECT_EQ(text(items(*p)[2])->plainText(), "Unknown");

    // A footer starts at bottomy - offsety, whatever was drawn before; without them at 0.
    p = page(
        R"(<text>a</text><new_line></new_line><footer bottomy="500" offsety="20"><text>f</text><new_line></new_line></footer>)");
    EXPECT_EQ(items(*p).last()->pos(), QPointF(0, 480));
    p = page(
        R"(<text>a</text><new_line></new_line><footer><text>f</text><new_line></new_line></footer>)");
    EXPECT_EQ(items(*p).last()->pos(), QPointF(0, 0));
}

// Text collected before a QR code on the same line stays collected: the code comes first and
// the text is drawn below it, at x 0, when the line closes.
TEST_F(PageImageRender, TextBeforeAQrCodeIsDrawnBelowItAtTheLineClose)
{
    struct Case
    {
        const char* name;
        const char* markup;
        const char* line;
    };
    const QList<Case> cases = {
        {"closed by new_line", R"(<text>Total</text><barcode>AB</barcode><new_line></new_line>)",
         "Total"},
        {"more text after the code",
         R"(<text>Sum </text><barcode size="3" align="center">AB</barcode><text align="right">9,90</text><new_line></new_line>)",
         "Sum 9,90"},
        {"closed by a full text row",
         R"(<text>A</text><barcode align="right">AB</barcode><text cols="6" empty="false">b</text>)",
         "Ab     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = page(QString::fromUtf8(c.markup));
        ASSERT_EQ(items(*p).size(), 2);
        auto* qr = dynamic_cast<ImageItem*>(items(*p)[0]);
        ASSERT_TRUE(qr);
        EXPECT_EQ(qr->pos().y(), 0);
        PrintTextItem* line = text(items(*p)[1]);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->plainText(), c.line);
        EXPECT_EQ(line->pos(), QPointF(0, qr->size().height()));
    }
}

TEST_F(PageImageRender, WrapsOnlyLinesWiderThanThePage)
{
    auto p = page(QStringLiteral("<text cols=\"42\" style=\"bold\">%1</text><new_line></new_line>"
                                 "<text>%2</text><new_line></new_line>")
                      .arg(QString(42, 'W'), QString(30, 'a') + " " + QString(30, 'b')));
    const qreal w = TemplateHelper::columnWidthMax();
    ASSERT_EQ(items(*p).size(), 2);
    EXPECT_FALSE(text(items(*p)[0])->wrapped()) << "a line of the page's columns fits";
    auto* wide = text(items(*p)[1]);
    EXPECT_TRUE(wide->wrapped());
    EXPECT_DOUBLE_EQ(wide->size().width(), w - 4);
    EXPECT_GT(wide->size().height(), 2 * text(items(*p)[0])->size().height() - 4);
}

TEST_F(PageImageRender, ChoicesWhereTheRulesLeaveItOpen)
{
    // A notice after text on the same line ends that line first; the text is not lost. Text
    // before a QR code waits for the next line close below the code.
    auto p = page(
        R"(<text>Total</text><barcode type="2">1</barcode><text>x</text><barcode>7</barcode><new_line></new_line>)");
    ASSERT_EQ(items(*p).size(), 4);
    EXPECT_EQ(text(items(*p)[0])->plainText(), "Total");
    EXPECT_EQ(text(items(*p)[1])->plainText(), "Not supported");
    EXPECT_TRUE(dynamic_cast<ImageItem*>(items(*p)[2]));
    EXPECT_EQ(text(items(*p)[3])->plainText(), "x");
    EXPECT_GT(items(*p)[3]->pos().y(), items(*p)[2]->pos().y());

    // Without an invoice template the page is 42 columns wide.
    setInvoiceTemplate(QString());
    page(QString());
    EXPECT_EQ(TemplateHelper::_getColMax(), 0);
    EXPECT_DOUBLE_EQ(TemplateHelper::columnWidthMax(), PageRenderer::measureWidth(42));

    // A value with line breaks gives one line per line of the value.
    p = page(R"(<text>{%v%}</text><new_line></new_line>)", {{"v", "a\nb"}});
    ASSERT_EQ(items(*p).size(), 2);
    EXPECT_EQ(text(items(*p)[1])->plainText(), "b");
}

// Values, fill and attribute texts go into the rich text escaped.
TEST_F(PageImageRender, ValuesPrintAsWritten)
{
    auto p = page(
        R"(<text cols="20" space_value="&amp;" fontcolor="{%c%}">{%v%}</text><new_line></new_line>)",
        {{"v", "A&B <b>d.o.o.</b>"}, {"c", "red\"><b>"}});
    ASSERT_EQ(items(*p).size(), 1);
    EXPECT_EQ(text(items(*p)[0])->plainText(), "A&B <b>d.o.o.</b>&amp;&amp;&amp;");
}
