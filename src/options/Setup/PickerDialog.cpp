/*
 * Shows a dimmed backdrop and a centred panel with a title, a list and a Close button, and fades
 * them in and out. To open, a derived picker sets the texts with prepare(), builds a list to fit
 * listArea(), passes it to setList() and calls open(); prepare() has to come before setList()
 * because it deletes the current list. layOut() works from the rescaled stage size at
 * construction, at each opening and on RESIZE_SCREEN. open() and _hide() share m_fade, so each
 * stops a running fade before it starts its own.
 */
#include "options/Setup/PickerDialog.h"

#include "core/LangPack.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/ScrollList.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <cmath>

namespace {
constexpr qreal kPanelMargin = 112; // the stage height the panel leaves free
constexpr qreal kListMargin = 165;  // the panel height the list leaves free
constexpr qreal kListTop = 76;
} // namespace

PickerDialog::PickerDialog(const QString& name, QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(name);
    // The heights of 100 here and below are provisional; layOut() at the end of the constructor
    // sets the real ones.
    m_bg = new RectShape(100, 100, Theme::dim, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    // Takes every tap outside the panel and does nothing with it.
    m_bg->setMouseEnabled(true);
    m_panel = new RectShape(kPanelWidth, 100, Theme::panel, Theme::radius, this);
    m_panel->setName(QStringLiteral("panel_mc"));
    m_panel->setStroke(Theme::border);
    m_panel->setMouseEnabled(true);
    m_title = new TextField(m_panel);
    m_title->setName(QStringLiteral("title_txt"));
    m_title->setFontSize(Theme::fontTitle);
    m_title->setBold(true);
    m_title->setColor(Theme::textOnDark);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setBox(kPanelWidth - 2 * Theme::padding, Theme::fontTitle + 12);
    m_title->setPos(Theme::padding, 20);
    m_title->setMouseEnabled(false);
    m_close = new CustomButton(QStringLiteral("button_cancel_mc"),
                               QSizeF(kPanelWidth - 3 * Theme::padding, Theme::touchTarget),
                               CustomButton::Look::Neutral, true, 4, m_panel);
    m_close->onClick(this, [this] { _hide(); });
    setVisible(false);
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                  [this](const CustomEvent&) { layOut(); });
    }
    layOut();
}

PickerDialog::~PickerDialog()
{
    // A QPointer turns null when its object is destroyed, so a stage that went first is not
    // touched.
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
    // A running fade-out has a callback that uses this dialog, so it must not outlive it.
    if (m_fade) {
        m_fade->kill();
    }
}

DisplayObject* PickerDialog::panel() const
{
    return m_panel;
}

void PickerDialog::layOut()
{
    // The picker covers what the menu and the top bar leave of the stage. A stage 1280 by 800
    // gives an area of 950 by 750 and a panel 688 high, placed at y = (750 - 688) / 2 = 31.
    const qreal w = GlobalStore::rescaleStageWidth() - kMenuWidth;
    const qreal h = GlobalStore::rescaleStageHeight() - kTopBarHeight;
    const qreal panelHeight = GlobalStore::rescaleStageHeight() - kPanelMargin;
    const qreal panelWidth = this->panelWidth();
    setPos(0, 0);
    m_bg->setSize(w, h);
    m_panel->setSize(panelWidth, panelHeight);
    m_panel->setPos(std::round((w - panelWidth) / 2), std::round((h - panelHeight) / 2));
    m_title->setBox(panelWidth - 2 * Theme::padding, Theme::fontTitle + 12);
    // Three paddings less, because the button is inset by one and a half on each side, the same
    // inset that listArea() uses.
    m_close->setSize(QSizeF(panelWidth - 3 * Theme::padding, Theme::touchTarget));
    m_close->setPos(Theme::padding * 1.5, panelHeight - Theme::padding * 1.5 - Theme::touchTarget);
}

qreal PickerDialog::panelWidth() const
{
    // A zoomed stage leaves the sub-screen area narrower than the panel.
    const qreal w = GlobalStore::rescaleStageWidth() - kMenuWidth;
    return std::max<qreal>(0, std::min(kPanelWidth, w - 2 * Theme::padding));
}

QRectF PickerDialog::listArea() const
{
    const qreal panelHeight = GlobalStore::rescaleStageHeight() - kPanelMargin;
    // On a stage 800 high the panel is 688 and the list 523, from 76 down to 599, which leaves 89
    // units for Close. The height stops at 0 on a very low stage.
    return QRectF(Theme::padding * 1.5, kListTop, panelWidth() - 3 * Theme::padding,
                  std::max<qreal>(0, panelHeight - kListMargin));
}

void PickerDialog::prepare(const QString& titleKey, const QString& closeKey)
{
    m_title->setText(LangPack::tr(titleKey));
    m_close->_changeText(LangPack::escapeMarkup(LangPack::tr(closeKey)));
    // Clearing the pointer keeps list() from handing out the deleted list when the new opening has
    // none.
    delete m_list;
    m_list = nullptr;
}

void PickerDialog::setList(ScrollList* list)
{
    m_list = list;
    if (!m_list) {
        return;
    }
    if (m_list->parentItem() != m_panel) {
        m_list->setParentItem(m_panel);
    }
    // The bounds are read as panel coordinates, so the list should be built with the rectangle
    // from listArea().
    m_list->setPos(m_list->_bounds().topLeft());
    m_list->_render();
}

void PickerDialog::open()
{
    layOut();
    bringToFront();
    // An open picker is just laid out again and raised; its fade does not restart.
    if (!m_opened) {
        // From transparent, or from where a fade-out left it.
        if (m_fade) {
            m_fade->kill();
        }
        if (!isVisible()) {
            setAlpha(0);
        }
        setVisible(true);
        m_fade = Tween::fadeTo(this, kFadeSeconds, 1);
    }
    m_opened = true;
}

void PickerDialog::_hide(bool immediate)
{
    // Drops at once, not at the end of the fade, so an open() during the fade-out fades the picker
    // back in.
    m_opened = false;
    if (m_fade) {
        m_fade->kill();
        m_fade.reset();
    }
    // A picker that is not visible has nothing to fade, so it takes the immediate path as well.
    if (immediate || !isVisible()) {
        setVisible(false);
        return;
    }
    m_fade = Tween::fadeTo(this, kFadeSeconds, 0, Ease::strongOut, [this] {
        m_fade.reset();
        setVisible(false);
    });
}
