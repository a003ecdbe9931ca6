/*
 * Builds small scenes out of the shell's controls on a real stage, lets fake time pass where
 * something has to move, and saves the stage to a picture file. Each test loops over kSizes and
 * starts a round with screen(), which replaces the stage; most then call tillScreen() for a
 * backdrop, add the widget in question, advance the clock with step() and hand the saved path to
 * expectSaved(). The stage, the driver and the list pointer are shared through the fixture and
 * belong to the current round, so screen() has to come before anything else is built or touched.
 */
#include "ListTestItems.h"
#include "ShellScene.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/MsgDialog.h"
#include "shell/Preload.h"
#include "shell/ScrollList.h"
#include "support/SceneRenderer.h"
#include "support/TempDataDir.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"

#include <QFileInfo>

// Pictures of the kit for people to look at, under the build folder's screens/, at the design
// size and on a stage twice the design width (ratio 1.8). Each test checks that its picture
// was written and is not empty.
namespace {

struct StageSize
{
    // Goes into the file name, so it must differ between sizes or the second picture would
    // overwrite the first.
    const char* suffix;
    QSize pixels;
    // Pixels per design unit. At 1.8 the 1920 x 1440 pixels hold about 1067 x 800 units, so the
    // larger picture shows more room as well as larger controls.
    double ratio;
};

const QList<StageSize> kSizes{{"960x720", QSize(960, 720), 1},
                              {"ratio1.8", QSize(1920, 1440), 1.8}};

class ShellPictures : public ShellScene
{
protected:
    void SetUp() override
    {
        // The base class makes a 960 x 720 stage here, which the first call of screen() replaces.
        ShellScene::SetUp();
        dir = std::make_unique<TempDataDir>();
        Settings::_init();
        Settings::_writeLocalSettings("currency", "978");
        Settings::_writeLocalSettings("currency_title", "EUR");
        LangPack::_loadLangPack("en");
    }
    void TearDown() override
    {
        // The language call is made while the stage still exists, and the directory object goes
        // last, after the driver and the stage are destroyed.
        LangPack::_loadLangPack("");
        ShellScene::TearDown();
        dir.reset();
    }
    // A screen scaled to design units, anchored at the top-left as the main screen is.
    DisplayObject* screen(const StageSize& s)
    {
        // Destroys the previous driver and stage first, so pointers kept from an earlier round,
        // list included, must not be used after this call.
        makeStage(s.pixels, s.ratio);
        auto* root = new DisplayObject(stage->layer(Stage::Layer::Screens));
        // Children are placed in design units from here on: a button 160 units wide covers 160
        // pixels at ratio 1 and 288 at 1.8.
        root->setScale(s.ratio);
        // First child of the root, so siblings added later are drawn over it.
        auto* bg = new RectShape(GlobalStore::rescaleStageWidth(),
                                 GlobalStore::rescaleStageHeight(), Theme::background, 0, root);
        bg->setName("screen_bg");
        return root;
    }
    // A till-like screen to lie beneath dialogs and keypads: a receipt, a tile grid, a total.
    void tillScreen(DisplayObject* root)
    {
        // Both are design units, like the fixed numbers below, because everything here is a child
        // of the scaled root.
        const qreal w = GlobalStore::rescaleStageWidth();
        const qreal h = GlobalStore::rescaleStageHeight();
        auto* top = new RectShape(w, 64, Theme::panel, 0, root);
        top->setStroke(Theme::border);
        auto* title = text(root, "Till 1  ·  Ana Novak", Theme::fontBody, true);
        title->setPos(Theme::padding, 20);
        // Starts one padding below the 64 unit bar and ends one padding above the bottom edge: 64
        // + padding + (h - 64 - 2 * padding) = h - padding.
        auto* receipt =
            new RectShape(480, h - 64 - 2 * Theme::padding, Theme::panel, Theme::radius, root);
        receipt->setPos(Theme::padding, 64 + Theme::padding);
        const QStringList lines{"Espresso", "Cappuccino", "Croissant", "Mineral water 0.5 l"};
        // Rows are 51 units apart. The rule sits 40 below the top of its text, which leaves 11
        // units before the next row.
        for (int i = 0; i < lines.size(); ++i) {
            auto* t = text(receipt, lines[i], Theme::fontBody, false);
            t->setPos(Theme::padding, Theme::padding + i * 51);
            auto* line = new RectShape(480 - 2 * Theme::padding, 1, Theme::border, 0, receipt);
            line->setPos(Theme::padding, Theme::padding + i * 51 + 40);
        }
        // The grid takes what the receipt leaves. Its left edge is 480 + 2 * padding and its width
        // w - 480 - 3 * padding, so it ends at w - padding; with w = 960 the width is 480 - 3 *
        // padding.
        list = new ScrollList(QRectF(480 + 2 * Theme::padding, 64 + Theme::padding,
                                     w - 480 - 3 * Theme::padding, h - 64 - 2 * Theme::padding),
                              ScrollList::Layout::Grid);
        // The list is constructed without a parent, so it has to be added to the root to be part
        // of the scene.
        root->addChild(list);
        // The factory is in place before the rows are handed over and rendered, since it is what
        // turns a row and its index into a tile.
        list->setItemFactory([](int i, const QVariantMap& r) { return new TestTileItem(i, r); });
        list->_populateList(articles(24));
        list->_render();
    }
    // Makes n rows by cycling through the tables, so n may exceed their length. Names and prices
    // repeat after 12 and colours after 6: row 7 is the eighth name at 4,50 € in the second
    // colour, and row 12 equals row 0.
    static QVariantList articles(int n)
    {
        const QStringList names{"Espresso",     "Cappuccino",    "Caffè latte",   "Hot chocolate",
                                "Green tea",    "Croissant",     "Štruklji",      "Żurek",
                                "Orange juice", "Mineral water", "Apple strudel", "Cheese toast"};
        const QStringList colors{"#2E9E5B", "#F2A900", "#5C9ED6", "#D64541", "#8E6FD6", "#3FB7A6"};
        const QStringList prices{"1,40 €", "1,90 €", "2,20 €", "2,40 €", "1,80 €", "1,60 €",
                                 "3,90 €", "4,50 €", "2,60 €", "1,50 €", "3,20 €", "2,90 €"};
        QVariantList out;
        for (int i = 0; i < n; ++i) {
            out << QVariantMap{{"title", names[i % names.size()]},
                               {"price", prices[i % prices.size()]},
                               {"color", colors[i % colors.size()]}};
        }
        return out;
    }
    // Returns an unplaced field owned by its parent. The string is taken as HTML, so bold tags
    // work and a literal ampersand or angle bracket would have to be escaped.
    static TextField* text(QGraphicsItem* parent, const QString& s, qreal size, bool bold)
    {
        auto* t = new TextField(parent);
        t->setFontSize(size);
        t->setBold(bold);
        t->setHtmlText(s);
        return t;
    }
    // The assertion leaves only this helper, so after an empty path the test goes on to its next
    // picture. A missing file has size 0 and fails the second check, as does one of 1000 bytes or
    // less.
    void expectSaved(const QString& path)
    {
        ASSERT_FALSE(path.isEmpty());
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
    }
    // For example "keypad" at the second size gives shell_keypad_ratio1.8. Both parts are filled
    // in by one call, so a percent sign in the first is not taken for a placeholder.
    QString name(const char* what, const StageSize& s)
    {
        return QStringLiteral("shell_%1_%2")
            .arg(QString::fromLatin1(what), QString::fromLatin1(s.suffix));
    }

    std::unique_ptr<TempDataDir> dir;
    // Set by tillScreen() and not owned here: it lives in the current stage's scene and is stale
    // once screen() runs again.
    ScrollList* list = nullptr;
};

} // namespace

TEST_F(ShellPictures, EveryControlInEachOfItsLooks)
{
    for (const StageSize& s : kSizes) {
        DisplayObject* root = screen(s);
        const QList<std::pair<CustomButton::Look, QString>> looks{
            {CustomButton::Look::Primary, "Pay"}, {CustomButton::Look::Neutral, "Cancel"},
            {CustomButton::Look::Danger, "Void"}, {CustomButton::Look::Accent, "20 EUR"},
            {CustomButton::Look::Key, "7"},       {CustomButton::Look::Light, "Partner"}};
        const QStringList frames{"resting", "pressed / selected", "selected, pressed", "disabled"};
        for (int f = 0; f < frames.size(); ++f) {
            auto* caption = text(root, frames[f], Theme::fontSmall, false);
            caption->setColor(Theme::textMuted);
            caption->setPos(40 + f * 180, 24);
        }
        for (int row = 0; row < looks.size(); ++row) {
            // Frames count from 1 while the captions above count from 0, hence f - 1 for the
            // column. Row 2, frame 4 is named b2_4 and stands at x = 580, y = 200, under the
            // caption "disabled".
            for (int f = 1; f <= 4; ++f) {
                auto* b = new CustomButton(QStringLiteral("b%1_%2").arg(row).arg(f),
                                           QSizeF(160, 56), looks[row].first, true, 4, root);
                b->setPos(40 + (f - 1) * 180, 56 + row * 72);
                b->_changeText(looks[row].second);
                // The frame is set directly, without a pointer, so that all four states can be
                // seen side by side in one picture.
                b->gotoAndStop(f);
            }
        }
        auto* off = new CustomCheckBox("off", 260, true, root);
        off->_changeText("Print a copy");
        off->setPos(40, 500);
        auto* on = new CustomCheckBox("on", 260, true, root);
        on->_changeText("Hide the mouse pointer");
        on->_check();
        on->setPos(320, 500);

        auto* normal = new CustomLoginInput("user", 280, QPointF(40, 580), root);
        normal->_changeOverlayText("User name");
        auto* focused = new CustomLoginInput("pass", 280, QPointF(340, 580), root);
        focused->_changeOverlayText("Password");
        focused->_setInputValue("ana.novak");
        // Shows the field in its second frame without giving it the focus, so the look does not
        // depend on key or pointer events.
        focused->gotoAndStop(2);
        auto* error = new CustomLoginInput("code", 280, QPointF(640, 580), root);
        error->_setInputValue("WRONG-CODE");
        // Called after the value is set, so the picture is taken with the error look as the last
        // change made to the field.
        error->_showError();
        // Half a second passes on the fake clock only; the test does not wait for it.
        step(500);
        expectSaved(SceneRenderer::saveStage(*stage, name("controls", s)));
    }
}

TEST_F(ShellPictures, KeypadWithAndWithoutQuickAmounts)
{
    for (const StageSize& s : kSizes) {
        for (const bool amounts : {false, true}) {
            // A fresh stage for each variant, so the keypad of the first round cannot appear in
            // the second picture.
            DisplayObject* root = screen(s);
            tillScreen(root);
            // An amount field as the shift dialog shows one.
            auto* field = new RectShape(240, 56, Theme::light, Theme::radius, root);
            field->setStroke(Theme::borderFocus, Theme::focusWidth);
            field->setPos(140, 180);
            auto* value = text(field, "<b>12,50</b>", Theme::fontTitle, false);
            value->setColor(Theme::textOnLight);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Right alignment needs a box to align in. With one padding cut from each side and the
            // field placed one padding in, the amount ends short of the right border.
            value->setBox(240 - 2 * Theme::padding, 56);
            value->setPos(Theme::padding, 0);
            auto* keypad = new KeyboardNumeric(root);
            // The second argument is the only difference between the two pictures; the name given
            // to the file follows it.
            keypad->_show(field, amounts);
            step(600);
            expectSaved(
                SceneRenderer::saveStage(*stage, name(amounts ? "keypad_amounts" : "keypad", s)));
        }
    }
}

TEST_F(ShellPictures, DialogOverADimmedStage)
{
    for (const StageSize& s : kSizes) {
        for (const bool retry : {true, false}) {
            DisplayObject* root = screen(s);
            tillScreen(root);
            // Created after the till screen, so that the dialog has something beneath it to dim.
            auto* dialog = new MsgDialog(root);
            dialog->_show("Printer not reachable",
                          "The receipt printer did not answer.<br>Check that it is switched on "
                          "and connected, then try again.",
                          retry ? MsgDialog::LAYOUT_RETRY_IGNORE : MsgDialog::LAYOUT_CLOSE);
            step(600);
            expectSaved(
                SceneRenderer::saveStage(*stage, name(retry ? "dialog" : "dialog_close", s)));
        }
    }
}

TEST_F(ShellPictures, OverlayOfEachTypeWithTwoLinesAndItsButtons)
{
    for (const StageSize& s : kSizes) {
        for (const int type : {1, 2}) {
            DisplayObject* root = screen(s);
            tillScreen(root);
            // Hangs on the stage's Overlays layer and not on the root, so the scale set in
            // screen() does not reach it.
            auto* preload = new Preload(nullptr, stage->layer(Stage::Layer::Overlays));
            preload->_screenShow(type);
            preload->_changeLoadText("Synchronising articles...", "128 / 2,400");
            preload->_buttonsShow(true, true);
            // Asked for after Retry and Cancel and on type 2 only, so the type 1 picture is left
            // with those two.
            if (type == 2) {
                preload->_buttonUpdateShow();
            }
            step(600);
            expectSaved(SceneRenderer::saveStage(
                *stage, name(type == 1 ? "preload_type1" : "preload_type2", s)));
        }
    }
}

TEST_F(ShellPictures, ScrollListOfArticleTilesInTheGrid)
{
    for (const StageSize& s : kSizes) {
        DisplayObject* root = screen(s);
        tillScreen(root);
        // One selected tile among resting ones, for comparison. No time is stepped before the
        // picture, so it shows the state right after the call.
        list->_items().at(4)->_select();
        expectSaved(SceneRenderer::saveStage(*stage, name("tiles", s)));
        // The same while dragged: the picture stands in for the tiles.
        driver->press(SceneDriver::centreOf(list->_items().at(7)));
        // Lets about one frame at 60 per second pass, so that press and move do not fall at the
        // same instant.
        step(16);
        driver->move(SceneDriver::centreOf(list->_items().at(7)) - QPointF(0, 60 * s.ratio));
        // Without this mode the next picture would show ordinary tiles under a misleading name, so
        // the test stops here instead.
        ASSERT_TRUE(list->bitmapMode());
        expectSaved(SceneRenderer::saveStage(*stage, name("tiles_dragging", s)));
        driver->release(SceneDriver::centreOf(list->_items().at(7)) - QPointF(0, 60 * s.ratio));
        step(11000);
    }
}
