#pragma once

#include "shell/CustomButton.h"

// A tab of the setup screen: a button whose selected state shows its selected-over look, so
// the current tab stands out from a merely pressed one.
class TabsListItem : public CustomButton
{
    Q_OBJECT
public:
    TabsListItem(const QString& name, const QString& tab, QGraphicsItem* parent = nullptr);

    QString tab() const { return m_tab; }

private:
    QString m_tab;
};
