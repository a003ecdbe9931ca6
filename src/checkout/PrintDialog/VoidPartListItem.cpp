/*
 * Shows one document as a row and tells taps, sideways swipes and list scrolling apart. A content
 * panel lies over a delete button and slides left to uncover it. The press records the starting
 * point, the first move past the tolerance chooses between swipe and scroll, and the release lets
 * the panel glide open or shut. A click then becomes a deletion or a selection, depending on where
 * it lands; both are only announced by event, and the row does not remove itself.
 */
#include "checkout/PrintDialog/VoidPartListItem.h"

#include "checkout/DocumentNumbering.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "shell/GlobalStore.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Compared with distances already divided by the stage's rescale ratio: at a ratio of 2 the
// pointer has to travel 40 stage units.
constexpr qreal kTolerance = 20;
}

QString VoidPartListItem::titleText(const QVariantMap& r)
{
    const QString kind =
        r.value(QStringLiteral("type")).toString() == QLatin1String("delivery_order")
            ? LangPack::tr(QStringLiteral("delivery_order_doc"))
            : LangPack::tr(QStringLiteral("invoice_doc"));
    const qint64 n = r.value(QStringLiteral("doc_number")).toLongLong();
    // doc_format 2 selects the second numbering, which also uses the business premise prefix. Any
    // other value, a missing one included, selects the first.
    const QString number =
        r.value(QStringLiteral("doc_format")).toInt() == 2
            ? DocumentNumbering::_formatSecond(
                  n, r.value(QStringLiteral("business_premise_prefix")).toString(),
                  r.value(QStringLiteral("pos_prefix")).toString())
            : DocumentNumbering::_formatFirst(n, r.value(QStringLiteral("pos_prefix")).toString(),
                                              r.value(QStringLiteral("doc_prefix")).toString());
    return kind + QLatin1Char(' ') + number;
}

VoidPartListItem::VoidPartListItem(int index, const QVariantMap& record, bool deletable)
    : ScrollListItem(index, record, W, H, 1), m_deletable(deletable)
{
    // Without clipping, content slid to -H would stick out past the row's left edge.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    // Created before the content panel and so painted beneath it, as siblings of equal z stack in
    // the order they are added. The panel hides the button until it moves left.
    m_delete = new RectShape(H, H, Theme::danger, 0, this);
    m_delete->setName(QStringLiteral("delete_btn"));
    m_delete->setPos(W - H, 0);
    m_delete->setVisible(deletable);
    auto* mark = new TextField(m_delete);
    mark->setFontSize(Theme::fontTitle);
    mark->setBold(true);
    mark->setBox(H, H);
    mark->setAlignment(Qt::AlignCenter);
    mark->setText(QStringLiteral("✕"));
    m_content = new RectShape(W, H, Theme::panelRaised, 0, this);
    m_content->setName(QStringLiteral("content_mc"));
    // The first child of the panel, so that the texts added after it are painted on top.
    m_highlight = new RectShape(W, H, Theme::accent.darker(170), 0, m_content);
    m_highlight->setName(QStringLiteral("highlight_mc"));
    m_highlight->setVisible(false);
    auto* title = new TextField(m_content);
    title->setName(QStringLiteral("title_txt"));
    title->setFontSize(Theme::fontSmall + 2);
    title->setBold(true);
    title->setBox(W - 140, 26);
    title->setText(titleText(record));
    title->setPos(Theme::spacing + 4, 3);
    auto* date = new TextField(m_content);
    date->setName(QStringLiteral("date_txt"));
    date->setFontSize(Theme::fontSmall);
    date->setColor(Theme::textMuted);
    date->setBox(W - 140, 22);
    const QString dt = record.value(QStringLiteral("doc_datetime")).toString();
    date->setText(FormatHelper::_formatDateAsString(dt) + QLatin1Char(' ') +
                  FormatHelper::_formatTimeAsString(dt));
    date->setPos(Theme::spacing + 4, 26);
    auto* total = new TextField(m_content);
    total->setName(QStringLiteral("total_txt"));
    total->setFontSize(Theme::fontBody);
    total->setBox(120, H);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A missing price also reads as 0 and is shown as a slash.
    const double value = record.value(QStringLiteral("total_price")).toDouble();
    total->setText(value == 0 ? QStringLiteral("/")
                              : FormatHelper::_formatPrice(
                                    value, static_cast<int>(Settings::integer(
                                               QStringLiteral("number_decimal_precision"), 2))));
    total->setPos(W - 120 - Theme::padding, 0);

    // The row makes the one decision at 20 units itself: a mainly sideways move on a deletable
    // row swipes, any other hands the press to the list. The base item's own watch would hand
    // a swipe that drifts vertically to the list as well.
    dropPressListeners();
    addEventListener(MOUSE_DOWN, swipeKey(), [this](const CustomEvent& e) {
        m_press = QPointF(e.params().value(QStringLiteral("stageX")).toDouble(),
                          e.params().value(QStringLiteral("stageY")).toDouble());
        // The panel may already stand open, so the drag is measured from where it is and not from
        // 0.
        m_pressOffset = offset();
        m_tracking = true;
        m_swiping = false;
        m_moved = false;
    });
    addEventListener(MOUSE_MOVE, swipeKey(), [this](const CustomEvent& e) {
        if (!m_tracking && !m_swiping) {
            return;
        }
        const double ratio = GlobalStore::rescaleRatio();
        const qreal dx =
            (e.params().value(QStringLiteral("stageX")).toDouble() - m_press.x()) / ratio;
        const qreal dy =
            (e.params().value(QStringLiteral("stageY")).toDouble() - m_press.y()) / ratio;
        // Decided once per press, as m_tracking is cleared here. On a deletable row, dx -24 with
        // dy 10 starts a swipe; dx -12 with dy 22 goes to the list, and so do equal distances.
        if (m_tracking && (std::abs(dx) >= kTolerance || std::abs(dy) >= kTolerance)) {
            m_tracking = false;
            m_moved = true;
            if (m_deletable && std::abs(dx) > std::abs(dy)) {
                m_swiping = true;
                // A glide still running would go on moving the panel against the finger.
                if (m_glide) {
                    m_glide->kill();
                }
            } else {
                dispatchEvent(MOVE_UP_DOWN, {{QStringLiteral("id"), _id()}});
            }
        }
        if (m_swiping) {
            // The panel moves between shut at 0 and open at -H, and no further either way.
            m_content->setX(std::clamp(m_pressOffset + dx, -H, 0.0));
        }
    });
    auto release = [this](const CustomEvent& e) {
        m_tracking = false;
        if (!m_swiping) {
            return;
        }
        m_swiping = false;
        const qreal dx = (e.params().value(QStringLiteral("stageX")).toDouble() - m_press.x()) /
                         GlobalStore::rescaleRatio();
        // Worked out again from the release point, which may differ from that of the last move.
        swipeTo(settleOffset(std::clamp(m_pressOffset + dx, -H, 0.0)));
    };
    // Both endings share one handler; once the first has cleared m_swiping, a second does nothing
    // more.
    addEventListener(MOUSE_UP, swipeKey(), release);
    addEventListener(RELEASE_OUTSIDE, swipeKey(), release);
    addEventListener(CLICK, swipeKey(), [this](const CustomEvent& e) {
        // m_moved stays set until the next press, so the click that ends a swipe or a scroll
        // neither selects nor deletes.
        if (m_moved) {
            return;
        }
        const qreal x = e.params().value(QStringLiteral("localX")).toDouble();
        // The uncovered strip starts at W + offset: fully open, that is W - H, the button's left
        // edge. A tap left of it, or on a shut row, selects.
        if (m_deletable && offset() < 0 && x >= W + offset()) {
            dispatchEvent(QStringLiteral("deleteItem"), {{QStringLiteral("id"), _id()}});
        } else {
            dispatchEvent(QStringLiteral("itemSelected"), _itemData());
        }
    });
}

// The tweens act on child items, which the base destructor deletes after this body, so they are
// stopped first.
VoidPartListItem::~VoidPartListItem()
{
    if (m_glide) {
        m_glide->kill();
    }
    if (m_fade) {
        m_fade->kill();
    }
}

qreal VoidPartListItem::offset() const
{
    return m_content->x();
}

DisplayObject* VoidPartListItem::highlight() const
{
    return m_highlight;
}

// Half open counts as open: at exactly -H / 2 the result is -H, and anything nearer to 0 shuts the
// row.
qreal VoidPartListItem::settleOffset(qreal offset)
{
    return offset <= -H / 2 ? -H : 0;
}

// Stops the earlier glide first, so that two tweens never pull the panel towards different
// targets. The list is asked to render again once the panel has arrived, provided the row still
// exists.
void VoidPartListItem::swipeTo(qreal target)
{
    if (m_glide) {
        m_glide->kill();
    }
    QPointer<VoidPartListItem> self(this);
    m_glide = Tween::moveTo(m_content, 0.5, QPointF(target, 0), QEasingCurve::OutQuint, [self] {
        if (self) {
            self->dispatchEvent(RERENDER_LIST);
        }
    });
}

// Shows the highlight at full strength, holds it, then fades it out. m_fade refers first to the
// delay and then to the fade, so a repeated call stops whichever is running and starts afresh.
void VoidPartListItem::_highlight()
{
    if (m_fade) {
        m_fade->kill();
    }
    m_highlight->setAlpha(1);
    m_highlight->setVisible(true);
    QPointer<VoidPartListItem> self(this);
    m_fade = Tween::delayedCall(
        2,
        [self] {
            if (!self) {
                return;
            }
            self->m_fade = Tween::fadeTo(self->m_highlight, 2, 0, QEasingCurve::OutQuint, [self] {
                if (self) {
                    self->m_highlight->setVisible(false);
                    self->dispatchEvent(RERENDER_LIST);
                }
            });
        },
        this);
}

void VoidPartListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->fillRect(QRectF(0, H - 1, W, 1), Theme::border);
}
