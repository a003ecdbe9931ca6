/*
 * Builds one transaction row from its record: the reference above the date on the left, then the
 * kind, the amount and the void button. Columns are placed from the right edge inwards, with x
 * holding the left edge of the last one placed, and the reference and date share the width that
 * remains.
 */
#include "options/Transactions/TransactionListItem.h"

#include "core/Settings.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kAmountWidth = 120;
constexpr qreal kKindWidth = 150;

TextField* cell(QGraphicsItem* parent, const QString& name, qreal size, bool bold,
                const QColor& colour)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(colour);
    t->setMouseEnabled(false);
    return t;
}
} // namespace

TransactionListItem::TransactionListItem(int index, const QVariantMap& record, qreal width,
                                         QGraphicsItem* parent)
    : OptionListItem(index, record, width, kHeight, parent),
      m_row(TransactionRow::fromRecord(record))
{
    setName(QStringLiteral("transaction_item_%1").arg(index));
    qreal x = width - Theme::spacing - kButtonWidth;
    m_void = addButton(QStringLiteral("void"), QStringLiteral("void_btn"), x,
                       CustomButton::Look::Danger, TopBarIcon::Kind::Void, Theme::textOnDark);
    const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    // Voiding takes both a manager as the local user and a voidable row. Otherwise the button is
    // disabled but keeps its place, so the columns line up from row to row.
    if (!Settings::isOnValue(user.value(QStringLiteral("manager"))) || !m_row.isVoidable()) {
        m_void->_disable();
    }

    x -= Theme::spacing * 2 + kAmountWidth;
    auto* amount = cell(this, QStringLiteral("amount_txt"), Theme::fontBody, true,
                        m_row.price_total < 0 ? Theme::danger : Theme::textOnDark);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setBox(kAmountWidth, kHeight);
    amount->setPos(x, 0);
    amount->setText(m_row.amountText());

    // With a spacing of s, the amount starts at width - kButtonWidth - 3s - 120 and the kind at
    // width - kButtonWidth - 4s - 270.
    x -= Theme::spacing + kKindWidth;
    m_kind = cell(this, QStringLiteral("kind_txt"), Theme::fontSmall, false, Theme::textMuted);
    m_kind->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_kind->setBox(kKindWidth, kHeight);
    m_kind->setPos(x, 0);
    m_kind->setText(m_row.kindText());

    const qreal textX = Theme::padding;
    auto* reference =
        cell(this, QStringLiteral("reference_txt"), Theme::fontBody - 1, true, Theme::textOnDark);
    reference->setBox(x - textX - Theme::spacing, 24);
    // The reference box ends at 3 + 24 = 27, exactly where the date box begins; changing one means
    // moving the other.
    reference->setPos(textX, 3);
    reference->setText(m_row.reference_id);
    auto* date = cell(this, QStringLiteral("date_txt"), Theme::fontSmall, false,
                      m_row.status == 2 ? Theme::danger : Theme::textMuted);
    date->setBox(x - textX - Theme::spacing, 20);
    date->setPos(textX, 27);
    date->setText(m_row.dateTimeText());
}

QVariantMap TransactionListItem::tapRecord() const
{
    // Rebuilt from the parsed row instead of returning the record the row was made from, so it
    // carries what TransactionRow writes back.
    return m_row.toRecord();
}
