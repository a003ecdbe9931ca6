/*
 * Builds scenes from the display classes, renders them to images and compares single pixels, sizes
 * or whole pictures. The helpers stack up: text() makes a label, DemoButton a two-frame control,
 * and buildTill() places both on a full screen in design units. That screen is rendered at ratio
 * 1, with a button held down, at ratio 1.8 and as one object cut out of it. The sampled points are
 * worked out from the positions in buildTill(), so a change of layout there has to be carried over
 * to the checks. Smaller tests cover frame switching, cached drawing and pictures of hidden
 * objects.
 */
#include "support/SceneDriver.h"
#include "support/SceneRenderer.h"
#include "ui/CircleShape.h"
#include "ui/Clip.h"
#include "ui/ImageItem.h"
#include "ui/LineShape.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"

#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A two-look button made of the vocabulary: frame 1 resting, frame 2 pressed.
class DemoButton : public Clip
{
public:
    // The label is created after both faces and is tied to no frame, so it stays on top in either
    // look. Both faces exist all the time; changing the frame only switches which one is visible.
    DemoButton(const QString& name, const QString& label, const QColor& fill, const QColor& pressed,
               qreal w, qreal h, QGraphicsItem* parent)
        : Clip(2, parent)
    {
        setName(name);
        auto* rest = new RectShape(w, h, fill, Theme::radius, this);
        auto* down = new RectShape(w, h, pressed, Theme::radius, this);
        showOnFrames(rest, {1});
        showOnFrames(down, {2});
        auto* text = new TextField(this);
        text->setName(QStringLiteral("text_mc"));
        text->setBox(w, h);
        text->setAlignment(Qt::AlignCenter);
        text->setFontSize(Theme::fontButton);
        text->setHtmlText(QStringLiteral("<b>%1</b>").arg(label));
        // The children cover the whole button, so it has to claim their presses for the two
        // listeners below to see the button as target.
        setTakesChildPresses(true);
        setHitMargin(5);
        addEventListener(MOUSE_DOWN, this, [this](const CustomEvent&) { gotoAndStop(2); });
        // The pressed object also receives the release when the pointer has moved off it, so this
        // alone brings the resting look back in every release.
        addEventListener(MOUSE_UP, this, [this](const CustomEvent&) { gotoAndStop(1); });
    }
};

// The position is relative to the parent, which also owns the label, so callers may ignore the
// result. Vertical centring is always added to the alignment passed in.
TextField* text(QGraphicsItem* parent, const QString& markup, qreal size, const QColor& color,
                qreal x, qreal y, qreal w = 0, Qt::Alignment a = Qt::AlignLeft)
{
    auto* t = new TextField(parent);
    t->setFontSize(size);
    t->setColor(color);
    t->setBoxWidth(w);
    t->setAlignment(a | Qt::AlignVCenter);
    t->setHtmlText(markup);
    t->setPos(x, y);
    return t;
}

// The sales screen of a till, roughly: top bar, category tabs, article tiles, the receipt
// with its totals and the pay button. All in design units.
DisplayObject* buildTill(DisplayObject* host)
{
    // The host owns the screen; the pointer is returned so that callers can scale it or look up
    // its parts by name.
    auto* screen = new DisplayObject(host);
    screen->setName(QStringLiteral("screen"));
    auto* top = new RectShape(960, 56, Theme::panel, 0, screen);
    top->setName(QStringLiteral("top_bar"));
    text(top, QStringLiteral("<b>Zelvik</b>"), Theme::fontTitle, Theme::textOnDark, 16, 14);
    auto* search = new RectShape(300, 40, Theme::light, Theme::radius, top);
    search->setPos(180, 8);
    text(search, QStringLiteral("Search product"), Theme::fontBody, Theme::disabledText, 14, 9);
    text(top, QStringLiteral("Ana Novak &nbsp;·&nbsp; 09:30"), Theme::fontBody, Theme::textMuted,
         690, 16, 250, Qt::AlignRight);

    const QStringList cats = {"Coffee", "Drinks", "Food", "Sweets"};
    for (int i = 0; i < cats.size(); ++i) {
        auto* tab = new RectShape(58, 160, i == 0 ? Theme::accent : Theme::panelRaised,
                                  Theme::radius, screen);
        // Tabs of 160 with a step of 164 leave gaps of 4. The fourth runs from 556 to 716, just
        // inside the height of 720.
        tab->setPos(8, 64 + i * 164);
        auto* label =
            text(tab, cats[i], Theme::fontBody, i == 0 ? Theme::textOnLight : Theme::textOnDark, 0,
                 0, 160, Qt::AlignHCenter);
        label->setBoxHeight(58);
        // The label is laid out 160 wide and 58 high, then turned about its top left corner, which
        // swings it above that corner. Moving it down by 160 puts it back over the 58 by 160 tab.
        label->setRotation(-90);
        label->setPos(0, 160);
    }
    const QStringList arts = {"Espresso", "Cappuccino", "Latte macchiato", "Čaj",   "Kava z mlekom",
                              "Sok",      "Voda 0,5 l", "Rogljiček",       "Żurek", "Sendvič"};
    for (int i = 0; i < arts.size(); ++i) {
        auto* tile = new RectShape(200, 62, Theme::panelRaised, Theme::radius, screen);
        // Two columns filled row by row. Index 3 gives column 1, row 1, so x 280 and y 134. The
        // right column ends at 480, leaving 8 before the receipt.
        tile->setPos(74 + (i % 2) * 206, 64 + (i / 2) * 70);
        text(tile, QStringLiteral("<b>%1</b>").arg(arts[i]), Theme::fontBody, Theme::textOnDark, 12,
             8, 180);
        text(tile, QStringLiteral("%1 €").arg(QStringLiteral("2,40")), Theme::fontSmall,
             Theme::textMuted, 12, 36, 180);
    }

    auto* receipt = new RectShape(464, 656, Theme::panel, Theme::radius, screen);
    receipt->setName(QStringLiteral("receipt"));
    receipt->setPos(488, 64);
    text(receipt, QStringLiteral("<b>Receipt 2026-00042</b>"), Theme::fontBody, Theme::textMuted,
         16, 12);
    const QList<QStringList> lines = {{"Cappuccino", "2 × 2,40", "4,80"},
                                      {"Rogljiček", "1 × 1,90", "1,90"},
                                      {"Voda 0,5 l", "3 × 1,50", "4,50"}};
    for (int i = 0; i < lines.size(); ++i) {
        const qreal y = 48 + i * 56;
        if (i == 1) {
            // Added before the row's texts, because later siblings are drawn on top and would
            // otherwise be covered by the highlight.
            auto* sel = new RectShape(464, 56, Theme::panelRaised, 0, receipt);
            sel->setPos(0, y);
            auto* mark = new RectShape(4, 56, Theme::accent, 0, receipt);
            mark->setPos(0, y);
        }
        text(receipt, QStringLiteral("<b>%1</b>").arg(lines[i][0]), Theme::fontBody,
             Theme::textOnDark, 16, y + 6);
        text(receipt, lines[i][1], Theme::fontSmall, Theme::textMuted, 16, y + 30);
        text(receipt, lines[i][2], Theme::fontBody, Theme::textOnDark, 300, y + 14, 148,
             Qt::AlignRight);
        // Drawn at the lower edge of the row, which is where the next one begins: 104, 160 and
        // 216.
        new LineShape(QPointF(16, y + 56), QPointF(448, y + 56), Theme::border, 1, receipt);
    }
    text(receipt, QStringLiteral("Total"), Theme::fontTitle, Theme::textMuted, 16, 500);
    // A fixed text that has to be kept in step with the rows by hand: 4,80 + 1,90 + 4,50 = 11,20.
    text(receipt, QStringLiteral("<b>11,20 €</b>"), Theme::fontLarge, Theme::textOnDark, 200, 494,
         248, Qt::AlignRight);
    auto* del = new DemoButton(QStringLiteral("button_delete"), QStringLiteral("Delete"),
                               Theme::danger, Theme::dangerPressed, 140, 64, receipt);
    del->setPos(16, 576);
    auto* pay = new DemoButton(QStringLiteral("button_pay"), QStringLiteral("Pay"), Theme::primary,
                               Theme::primaryPressed, 276, 64, receipt);
    // Delete ends at 156, so the gap is 16. The hit margins of 5 on either side leave 6 between
    // the two buttons, and no press can belong to both.
    pay->setPos(156 + 16, 576);
    auto* badge = new CircleShape(12, Theme::accent, receipt);
    badge->setPos(440, 24);
    // The circle's origin is its centre, so a box 24 wide starting at -12 puts the digit in the
    // middle.
    text(badge, QStringLiteral("<b>3</b>"), Theme::fontSmall, Theme::textOnLight, -12, -9, 24,
         Qt::AlignHCenter);
    return screen;
}

// Cuts fractions off, so a scaled coordinate picks the pixel it falls in.
QColor at(const QImage& image, qreal x, qreal y)
{
    return image.pixelColor(int(x), int(y));
}

} // namespace

TEST(ClipFrames, FramesChooseTheLookAndChildrenAreFoundByName)
{
    Clip clip(3);
    auto* a = new RectShape(10, 10, Qt::red, 0);
    a->setName(QStringLiteral("a_mc"));
    auto* b = new RectShape(10, 10, Qt::blue, 0);
    b->setName(QStringLiteral("b_mc"));
    // This also makes the shape a child of the clip, which is why the lookups by name below find
    // shapes created without a parent.
    clip.showOnFrames(a, {1, 3});
    clip.showOnFrames(b, {2});
    auto* inner = new DisplayObject(b);
    inner->setName(QStringLiteral("deep"));
    EXPECT_EQ(clip.currentFrame(), 1);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    clip.gotoAndStop(2);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    // Jumping to a frame clamps to the range 1 to 3, while stepping wraps around: next from 3
    // gives 1, previous from 1 gives 3.
    clip.gotoAndStop(99);
    EXPECT_EQ(clip.currentFrame(), 3);
    clip.nextFrame();
    EXPECT_EQ(clip.currentFrame(), 1);
    clip.prevFrame();
    EXPECT_EQ(clip.currentFrame(), 3);
    clip.gotoAndStop(0);
    EXPECT_EQ(clip.currentFrame(), 1);
    EXPECT_EQ(clip.childByName(QStringLiteral("b_mc")), b);
    // childByName looks at direct children only; findByName searches the whole subtree.
    EXPECT_EQ(clip.childByName(QStringLiteral("deep")), nullptr);
    EXPECT_EQ(clip.findByName(QStringLiteral("deep")), inner);
    EXPECT_EQ(clip.child<RectShape>(QStringLiteral("a_mc")), a);
}

TEST(SceneComposition, TheTillAtTheDesignSizeAndAtRatio18)
{
    Stage stage(OsInfo::Windows); // keeps the design size: ratio 1
    stage.resize(QSize(960, 720));
    // Has to follow the resize, since the ratio is worked out from the current size.
    stage.updateScale();
    DisplayObject* screen = buildTill(stage.layer(Stage::Layer::Screens));
    SceneDriver driver(stage);

    const QImage design = SceneRenderer::renderStage(stage);
    EXPECT_FALSE(SceneRenderer::saveImage(design, QStringLiteral("till_960x720")).isEmpty());
    // The rows end at stage y 280 and the total starts at 558, so only the bare panel is here.
    EXPECT_EQ(at(design, 600, 440), Theme::panel);      // receipt panel below the lines
    // The receipt sits at (488,64), which puts this button at x 504 to 644 and y 640 to 704, and
    // the pay button at x 660 to 936.
    EXPECT_EQ(at(design, 560, 665), Theme::danger);     // delete button
    EXPECT_EQ(at(design, 900, 665), Theme::primary);    // pay button
    EXPECT_EQ(at(design, 470, 710), Theme::background); // the stage between panels

    // The pay button's pressed look while held; the look returns on release.
    auto* pay = qobject_cast<Clip*>(screen->findByName(QStringLiteral("button_pay")));
    ASSERT_TRUE(pay);
    driver.press(QPointF(900, 665));
    // The frame has changed by the time press() returns, so the next rendering shows the pressed
    // face.
    EXPECT_EQ(pay->currentFrame(), 2);
    const QImage pressed = SceneRenderer::renderStage(stage);
    EXPECT_EQ(at(pressed, 900, 665), Theme::primaryPressed);
    SceneRenderer::saveImage(pressed, QStringLiteral("till_pay_pressed"));
    driver.release(QPointF(900, 665));
    EXPECT_EQ(pay->currentFrame(), 1);

    // The same design on a Linux tablet twice the design width: ratio 1.8.
    Stage big(OsInfo::Linux);
    big.resize(QSize(1920, 1440));
    big.updateScale();
    // Filling the window would take a factor of 2, so this pins down that a Linux stage settles on
    // less.
    ASSERT_DOUBLE_EQ(big.ratio(), 1.8);
    DisplayObject* scaled = buildTill(big.layer(Stage::Layer::Screens));
    // The ratio is applied to the till here, by the test. Design point (900,665) then lies at
    // (1620,1197).
    scaled->setScale(big.ratio());
    const QImage large = SceneRenderer::renderStage(big);
    EXPECT_FALSE(SceneRenderer::saveImage(large, QStringLiteral("till_ratio_1.8")).isEmpty());
    EXPECT_EQ(at(large, 900 * 1.8, 665 * 1.8), Theme::primary);

    // One object alone, without what surrounds it.
    const DisplayObject* receipt = screen->findByName(QStringLiteral("receipt"));
    const QImage alone = SceneRenderer::render(receipt, 2.0);
    // The panel, 464 x 656; the hit margins of its buttons stay within it.
    EXPECT_EQ(alone.size(), QSize(2 * 464, 2 * 656));
    EXPECT_EQ(qAlpha(alone.pixel(0, 0)), 0); // the rounded corner: nothing behind it
    // At factor 2 this is point (100,450) of the receipt, between the rows and the total.
    EXPECT_EQ(alone.pixelColor(200, 900), Theme::panel);
    const QString path = SceneRenderer::save(receipt, QStringLiteral("till_receipt_x2"), 2.0);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(SceneComposition, ImagesAndCachedObjectsDrawAsTheLiveOnes)
{
    QImage logo(40, 20, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Theme::accent);
    DisplayObject holder;
    auto* img = new ImageItem(logo, &holder);
    img->setSize(QSizeF(80, 40));
    auto* box = new RectShape(30, 30, Theme::primary, Theme::radius, &holder);
    box->setPos(100, 0);
    const QImage live = holder.renderToImage();
    // The picture covers both children: the image is 80 by 40 and the box reaches from x 100 to
    // 130.
    EXPECT_EQ(live.size(), QSize(130, 40));
    // Outside the logo's natural 40 by 20, so it is filled only if the image is really stretched
    // to the size set.
    EXPECT_EQ(live.pixelColor(60, 30), Theme::accent);
    box->setCacheAsBitmap(true);
    EXPECT_TRUE(box->cacheAsBitmap());
    // Compares every pixel, including the box's smoothed corners, where a cached copy would differ
    // first.
    EXPECT_EQ(holder.renderToImage(), live);
}

TEST(SceneComposition, APictureOfAHiddenObjectShowsItsVisibleDescendants)
{
    DisplayObject content;
    new RectShape(10, 10, Theme::primary, 0, &content);
    auto* hidden = new RectShape(10, 10, Theme::danger, 0, &content);
    hidden->setPos(10, 0);
    hidden->setVisible(false);
    auto* faint = new RectShape(10, 10, Qt::white, 0, &content);
    faint->setPos(20, 0);
    faint->setAlpha(0.5);
    content.setVisible(false); // as a list hides its items behind their picture
    content.setAlpha(0.2);
    // The fixed rectangle keeps each shape at its known place whatever is visible: primary from 0,
    // hidden from 10, faint from 20.
    const QImage picture = content.renderToImage(1.0, QRectF(0, 0, 30, 10));
    // The object's own hidden state and alpha of 0.2 must not count here, or this colour would be
    // missing or faded.
    EXPECT_EQ(picture.pixelColor(5, 5), Theme::primary);
    EXPECT_EQ(qAlpha(picture.pixel(15, 5)), 0);
    // Half of 255 is 127.5, with some room for rounding. If the parent's 0.2 were applied too, the
    // value would be about 26.
    EXPECT_NEAR(qAlpha(picture.pixel(25, 5)), 128, 2);
}
