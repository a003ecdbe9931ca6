#pragma once

#include "options/TopBarIcon.h"
#include "shell/CustomButton.h"
#include "shell/ScrollListItem.h"

#include <QList>
#include <QPointF>

// A row of an options screen's list, drawn on the panel with a rule below, with icon buttons
// at its right. The buttons take no press themselves, so that a drag starting on one still
// moves the list; the row's tap picks the enabled button under the press and sends
// "buttonTapped" {button, data: the row's record}.
class OptionListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static inline const QString BUTTON_TAPPED = QStringLiteral("buttonTapped");
    static constexpr qreal kButtonWidth = 64;
    static constexpr qreal kButtonHeight = 42;

protected:
    OptionListItem(int index, const QVariantMap& record, qreal width, qreal height,
                   QGraphicsItem* parent);

    // An icon button without a label, centred in the row's height at `x`; its taps go out as
    // `button`.
    CustomButton* addButton(const QString& button, const QString& name, qreal x,
                            CustomButton::Look look, TopBarIcon::Kind kind, const QColor& colour);
    // The row's record as a tap sends it.
    virtual QVariantMap tapRecord() const = 0;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<std::pair<CustomButton*, QString>> m_buttons;
    QPointF m_pressAt;
};
