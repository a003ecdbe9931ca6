/*
 * Lays out one row from right to left: the state button at the edge, then Print, the amount, and
 * the title and date in the width that remains. The record is parsed into m_row first, and
 * everything shown, including which buttons exist, follows from that copy; a tap hands the same
 * copy out again as a record.
 */
#include "options/Documents/DocumentListItem.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "shell/GlobalStore.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kMarkSize = 12;
} // namespace

DocumentListItem::DocumentListItem(int index, const QVariantMap& record, qreal width,
                                   QGraphicsItem* parent)
    : OptionListItem(index, record, width, kHeight, parent), m_row(DocumentRow::fromRecord(record))
{
    setName(QStringLiteral("document_item_%1").arg(index));
    qreal x = width - Theme::spacing - kButtonWidth;

    const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    const bool manager = Settings::isOnValue(user.value(QStringLiteral("manager")));

    // Confirm and Void share one slot, so exactly one of m_confirm and m_void is set and the other
    // stays nullptr. A row with furs 1 and furs_confirmed 0 gets Confirm and cannot be voided from
    // here.
    if (m_row.awaitsConfirmation()) {
        m_confirm =
            addButton(QStringLiteral("confirm"), QStringLiteral("confirm_btn"), x,
                      CustomButton::Look::Accent, TopBarIcon::Kind::Confirm, Theme::textOnLight);
    } else {
        m_void = addButton(QStringLiteral("void"), QStringLiteral("void_btn"), x,
                           CustomButton::Look::Danger, TopBarIcon::Kind::Void, Theme::textOnDark);
        // Void stays visible but disabled unless all three conditions hold. The type must be
        // exactly "invoice", which is stricter than isInvoice().
        if (!(manager && m_row.voided_full == 0 && m_row.type == QLatin1String("invoice"))) {
            m_void->_disable();
        }
    }
    x -= Theme::spacing + kButtonWidth;
    m_print = addButton(QStringLiteral("print"), QStringLiteral("print_btn"), x,
                        CustomButton::Look::Neutral, TopBarIcon::Kind::Print, Theme::textOnDark);

    const qreal amountWidth = 120;
    // From here x is the left edge of the amount, and the title and date boxes end there.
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
    // The mark's width is skipped even without a mark, so the titles of all rows line up.
    textX += kMarkSize + Theme::spacing;
    auto* title = new TextField(this);
    title->setName(QStringLiteral("title_txt"));
    title->setFontSize(Theme::fontBody - 1);
    title->setBold(true);
    // Title and date fill the 50 units: 3 to 27 for the title, 27 to 47 for the date.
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

QVariantMap DocumentListItem::tapRecord() const
{
    // Rebuilt from m_row, so columns that DocumentRow does not read are missing from the tap's
    // data.
    return m_row.toRecord();
}
