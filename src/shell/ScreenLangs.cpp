/*
 * Lets the user pick a language from buttons built out of a small table. The constructor places
 * everything around the item's own origin and leaves it hidden; _screenShow centres it on the
 * stage, follows stage resizes and announces the opening. A tap ends in choose, which stores the
 * code and then announces the closing, so a listener already reads the new language.
 */
#include "shell/ScreenLangs.h"

#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kButtonW = 320;
constexpr qreal kButtonH = 72;
constexpr qreal kGap = 20;

struct Choice
{
    const char* code;
    const char* title; // each language names itself: the pack is not loaded yet
};
// The layout counts on three rows: the 3 in the constructor's height formulas must change together
// with this table.
const Choice kChoices[] = {{"si", "Slovenščina"}, {"en", "English"}, {"pl", "Polski"}};

} // namespace

ScreenLangs::ScreenLangs(QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(QStringLiteral("langs_mc"));
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    m_title = new TextField(this);
    m_title->setFontSize(Theme::fontLarge);
    m_title->setBold(true);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setBox(720, 0);
    m_title->setText(QStringLiteral("Jezik · Language · Język"));
    m_title->setPos(-360, -(3 * kButtonH + 2 * kGap) / 2 - 90);
    // The column is 3 * 72 + 2 * 20 = 256 high and centred on the origin, so the buttons start at
    // -128, -36 and 56.
    qreal y = -(3 * kButtonH + 2 * kGap) / 2;
    for (const Choice& c : kChoices) {
        const QString code = QString::fromLatin1(c.code);
        auto* b =
            new CustomButton(QStringLiteral("lang_button_") + code, QSizeF(kButtonW, kButtonH),
                             CustomButton::Look::Neutral, true, 4, this);
        b->setLabelFontSize(Theme::fontTitle);
        b->_changeText(QString::fromUtf8(c.title));
        b->setPos(-kButtonW / 2, y);
        b->onClick(this, [this, code] { choose(code); });
        m_buttons << b;
        y += kButtonH + kGap;
    }
    setVisible(false);
}

ScreenLangs::~ScreenLangs()
{
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
}

CustomButton* ScreenLangs::button(const QString& lang) const
{
    for (CustomButton* b : m_buttons) {
        if (b->name() == QStringLiteral("lang_button_") + lang) {
            return b;
        }
    }
    return nullptr;
}

void ScreenLangs::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(GlobalStore::stageWidth() / 2, GlobalStore::stageHeight() / 2);
    setScale(GlobalStore::rescaleRatio());
    m_bg->setSize(w, h);
    m_bg->setPos(-w / 2, -h / 2);
}

void ScreenLangs::_screenShow()
{
    layOut();
    // Subscribes on the first showing that finds a stage; later showings keep that subscription.
    if (!m_stage) {
        m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
        if (m_stage) {
            m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                      [this](const CustomEvent&) { layOut(); });
        }
    }
    bringToFront();
    setVisible(true);
    dispatchEvent(LANGS_OPENED);
}

void ScreenLangs::choose(const QString& lang)
{
    // A tap that arrives once the screen is hidden must not change the language or send the
    // closing event again.
    if (!isVisible()) {
        return;
    }
    GlobalStore::set(GlobalStore::LANG, lang);
    setVisible(false);
    dispatchEvent(LANGS_CLOSED);
}
