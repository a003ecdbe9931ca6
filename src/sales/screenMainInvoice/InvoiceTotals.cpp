#include "sales/screenMainInvoice/InvoiceTotals.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "shell/CustomButton.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kRowH = 26;
constexpr qreal kValuesX = 250;
constexpr qreal kValuesW = 214;
constexpr int kPartnerTitleMax = 20;
} // namespace

InvoiceTotals::InvoiceTotals(QGraphicsItem* parent) : DisplayObject(parent)
{
    auto* bg = new RectShape(W, H, Theme::panel, 0, this);
    bg->setPos(0, -H);
    bg->setMouseEnabled(false);
    auto* rule = new RectShape(W, 1, Theme::border, 0, this);
    rule->setPos(0, -H);
    const qreal top = -H + Theme::spacing;
    addRow(QStringLiteral("subtotal"), top, false);
    addRow(QStringLiteral("vat"), top + kRowH, false);
    addRow(QStringLiteral("discount"), top + 2 * kRowH, false);
    addRow(QStringLiteral("total"), top + 3 * kRowH, true);
    m_currency = new TextField(this);
    m_currency->setFontSize(Theme::fontSmall);
    m_currency->setColor(Theme::textMuted);
    m_currency->setPos(kValuesX + kValuesW - 40, top + 4 * kRowH + 4);

    const QSizeF small(48, Theme::touchTarget);
    const qreal by = -Theme::touchTarget - Theme::spacing;
    m_printOrder = new CustomButton(QStringLiteral("print_order_button"), small,
                                    CustomButton::Look::Neutral, true, 4, this);
    m_printOrder->_changeText(QStringLiteral("⎙"));
    m_drawer = new CustomButton(QStringLiteral("drawer_button"), small, CustomButton::Look::Neutral,
                                true, 4, this);
    m_drawer->_changeText(QStringLiteral("⇩"));
    m_partner = new CustomButton(QStringLiteral("partner_button"), QSizeF(196, Theme::touchTarget),
                                 CustomButton::Look::Neutral, true, 4, this);
    m_partner->setPos(Theme::padding, top);
    m_discount =
        new CustomButton(QStringLiteral("master_discount_button"), QSizeF(100, Theme::touchTarget),
                         CustomButton::Look::Neutral, true, 4, this);
    m_discount->setPos(Theme::padding, top + Theme::touchTarget + Theme::spacing);
    m_printOrder->setY(by);
    m_drawer->setY(by);
    _restartTotals();
}

InvoiceTotals::~InvoiceTotals() = default;

QRectF InvoiceTotals::boundingRect() const
{
    return QRectF(0, -H, W, H);
}

TextField* InvoiceTotals::addRow(const QString& name, qreal y, bool bold)
{
    auto* label = new TextField(this);
    label->setFontSize(bold ? Theme::fontButton : Theme::fontBody - 2);
    label->setBold(bold);
    label->setColor(bold ? Theme::textOnDark : Theme::textMuted);
    label->setBox(110, kRowH);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setPos(kValuesX - 22, y);
    m_labels.insert(name, label);
    auto* v = new TextField(this);
    v->setName(name);
    v->setFontSize(bold ? Theme::fontButton : Theme::fontBody - 2);
    v->setBold(bold);
    v->setBox(kValuesW, kRowH);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setPos(kValuesX, y);
    m_values.insert(name, v);
    return v;
}

TextField* InvoiceTotals::value(const QString& name) const
{
    return m_values.value(name);
}

void InvoiceTotals::_restartTotals()
{
    const int p = ArtData::precision();
    m_labels.value(QStringLiteral("subtotal"))
        ->setText(LangPack::tr(QStringLiteral("invoice_subtotal")));
    m_labels.value(QStringLiteral("vat"))->setText(LangPack::tr(QStringLiteral("invoice_vat")));
    m_labels.value(QStringLiteral("discount"))
        ->setText(LangPack::tr(QStringLiteral("invoice_discount")));
    m_labels.value(QStringLiteral("total"))->setText(LangPack::tr(QStringLiteral("invoice_total")));
    m_values.value(QStringLiteral("subtotal"))->setText(FormatHelper::_formatPrice(0, p));
    m_values.value(QStringLiteral("vat"))->setText(FormatHelper::_formatPrice(0, p));
    m_values.value(QStringLiteral("total"))->setText(FormatHelper::_formatPrice(0, p));
    m_values.value(QStringLiteral("discount"))->setText(QStringLiteral("/"));
    const QString currency = Settings::text(QStringLiteral("currency_title"));
    if (!currency.isEmpty()) {
        m_currency->setText(currency);
    }
    // The action buttons from the right edge leftwards, 53 apart; a hidden one takes no place.
    qreal x = W - Theme::padding - 48;
    const bool orders = Settings::number(SettingsKeys::orders) != 0;
    m_printOrder->setVisible(orders);
    if (orders) {
        m_printOrder->setX(x);
        x -= 53;
    }
    const QString printing = Settings::text(QStringLiteral("printing_type"));
    const bool drawer = !printing.isEmpty() && printing != QLatin1String("noprinter") &&
                        Settings::number(QStringLiteral("printing_open_drawer")) != 0;
    m_drawer->setVisible(drawer);
    if (drawer) {
        m_drawer->setX(x);
    }
    _partnerSet(QVariant());
    _discountSet(0);
}

void InvoiceTotals::_updateTotals(const QVariantMap& totals)
{
    const int p = ArtData::precision();
    m_values.value(QStringLiteral("subtotal"))
        ->setText(FormatHelper::_formatPrice(totals.value(QStringLiteral("subtotal")), p));
    m_values.value(QStringLiteral("vat"))
        ->setText(FormatHelper::_formatPrice(totals.value(QStringLiteral("vat")), p));
    m_values.value(QStringLiteral("total"))
        ->setText(FormatHelper::_formatPrice(totals.value(QStringLiteral("total")), p));
    const double d =
        FormatHelper::_roundNum(-ArtData::number(totals.value(QStringLiteral("discount"))), p);
    QString text = QStringLiteral("/");
    if (d != 0) {
        text = (d > 0 ? QStringLiteral("+") : QString()) + FormatHelper::_formatPrice(d, p);
    }
    m_values.value(QStringLiteral("discount"))->setText(text);
}

void InvoiceTotals::_partnerSet(const QVariant& partner)
{
    if (partner.isValid() && partner.canConvert<QVariantMap>()) {
        QString title = partner.toMap().value(QStringLiteral("title")).toString();
        if (title.size() > kPartnerTitleMax) {
            title = title.left(kPartnerTitleMax) + QStringLiteral("...");
        }
        m_partner->_changeText(title.toHtmlEscaped());
        m_partner->_select();
    } else {
        m_partner->_changeText(LangPack::tr(QStringLiteral("partner_dialog_selected_title")));
        m_partner->_unselect();
    }
}

void InvoiceTotals::_discountSet(double percent)
{
    if (percent != 0) {
        m_discount->_changeText(FormatHelper::_formatNumber(percent) + QStringLiteral("%"));
        m_discount->_select();
    } else {
        m_discount->_changeText(QStringLiteral("%"));
        m_discount->_unselect();
    }
}
