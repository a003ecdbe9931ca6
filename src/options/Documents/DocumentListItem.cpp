#include "options/Documents/DocumentListItem.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/TopBarIcon.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

namespace {
constexpr qreal kButtonWidth = 64;
constexpr qreal kButtonHeight = 42;
constexpr qreal kIcon = 26;

// A row button with its drawn icon and no label.
CustomButton* iconButton(const QString& name, CustomButton::Look look, TopBarIcon::Kind kind,
                         const QColor& colour, QGraphicsItem* parent)
{
    auto* b = new CustomButton(name, QSizeF(kButtonWidth, kButtonHeight), look, false, 4, parent);
    auto* icon = new TopBarIcon(kind, kIcon, colour, b);
    icon->setPos((kButtonWidth - kIcon) / 2, (kButtonHeight - kIcon) / 2);
    // The row takes the press so that a drag starting on a button still moves the list; the
    // row's tap picks the button under it.
    b->setMouseEnabled(false);
    return b;
}
constexpr qreal kMarkSize = 12;
} // namespace

DocumentListItem::DocumentListItem(int index, const QVariantMap& record, qreal width,
                                   QGraphicsItem* parent)
    : ScrollListItem(index, record, width, kHeight, 1, parent),
      m_row(DocumentRow::fromRecord(record))
{
    setName(QStringLiteral("document_item_%1").arg(index));
    const qreal buttonY = (kHeight - kButtonHeight) / 2;
    qreal x = width - Theme::spacing - kButtonWidth;

    const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    const bool manager = Settings::isOnValue(user.value(QStringLiteral("manager")));

    if (m_row.awaitsConfirmation()) {
        m_confirm = iconButton(QStringLiteral("confirm_btn"), CustomButton::Look::Accent,
                               TopBarIcon::Kind::Confirm, Theme::textOnLight, this);
        m_confirm->setPos(x, buttonY);
    } else {
        m_void = iconButton(QStringLiteral("void_btn"), CustomButton::Look::Danger,
                            TopBarIcon::Kind::Void, Theme::textOnDark, this);
        m_void->setPos(x, buttonY);
        if (!(manager && m_row.voided_full == 0 && m_row.type == QLatin1String("invoice"))) {
            m_void->_disable();
        }
    }
    x -= Theme::spacing + kButtonWidth;
    m_print = iconButton(QStringLiteral("print_btn"), CustomButton::Look::Neutral,
                         TopBarIcon::Kind::Print, Theme::textOnDark, this);
    m_print->setPos(x, buttonY);
    // Keyed apart from the base's own press listener, which has the row as its key.
    addEventListener(MOUSE_DOWN, &m_pressAt, [this](const CustomEvent& e) {
        m_pressAt = QPointF(e.params().value(QStringLiteral("localX")).toDouble(),
                            e.params().value(QStringLiteral("localY")).toDouble());
    });
    addEventListener(tapEventType(), &m_pressAt, [this](const CustomEvent&) {
        for (auto [button, name] : {std::pair{m_print, "print"}, std::pair{m_confirm, "confirm"},
                                    std::pair{m_void, "void"}}) {
            if (button && QRectF(button->pos(), button->size())
                              .adjusted(-CustomButton::kTouchMargin, -CustomButton::kTouchMargin,
                                        CustomButton::kTouchMargin, CustomButton::kTouchMargin)
                              .contains(m_pressAt)) {
                tapped(QString::fromLatin1(name));
                return;
            }
        }
    });

    const qreal amountWidth = 120;
    x -= Theme::spacing * 2 + amountWidth;
    auto* amount = new TextField(this);
    amount->setName(QStringLiteral("amount_txt"));
    amount->setFontSize(Theme::fontBody);
    amount->setBold(true);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setBox(amountWidth, kHeight);
    amount->setPos(x, 0);
    amount->setMouseEnabled(false);
    amount->setText(FormatHelper::_formatPrice(
        m_row.total_price,
        static_cast<int>(Settings::integer(SettingsKeys::number_decimal_precision, 2))));

    qreal textX = Theme::padding;
    if (m_row.furs == 1) {
        m_mark = new RectShape(kMarkSize, kMarkSize,
                               m_row.furs_confirmed != 0 ? Theme::primary : Theme::accent,
                               kMarkSize / 2, this);
        m_mark->setName(m_row.furs_confirmed != 0 ? QStringLiteral("furs_confirmed_mc")
                                                  : QStringLiteral("furs_unconfirmed_mc"));
        m_mark->setPos(textX, (kHeight - kMarkSize) / 2);
        m_mark->setMouseEnabled(false);
    }
    textX += kMarkSize + Theme::spacing;
    auto* title = new TextField(this);
    title->setName(QStringLiteral("title_txt"));
    title->setFontSize(Theme::fontBody - 1);
    title->setBold(true);
    title->setBox(x - textX, 24);
    title->setPos(textX, 3);
    title->setMouseEnabled(false);
    title->setText(m_row.title());
    auto* date = new TextField(this);
    date->setName(QStringLiteral("date_txt"));
    date->setFontSize(Theme::fontSmall);
    date->setColor(m_row.voided_full ? Theme::danger : Theme::textMuted);
    date->setBox(x - textX, 20);
    date->setPos(textX, 27);
    date->setMouseEnabled(false);
    date->setText(m_row.dateTimeText());
}

void DocumentListItem::tapped(const QString& button)
{
    CustomButton* b = button == QLatin1String("void") ? m_void : nullptr;
    if (b && b->_disabled()) {
        return;
    }
    dispatchEvent(BUTTON_TAPPED,
                  {{QStringLiteral("button"), button}, {QStringLiteral("data"), m_row.toRecord()}});
}

void DocumentListItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(QRectF(0, 0, _w(), _h()), Theme::panel);
    painter->fillRect(QRectF(0, _h() - Theme::borderWidth, _w(), Theme::borderWidth),
                      Theme::border);
}
