#pragma once

#include "options/Documents/DocumentRow.h"
#include "options/OptionListItem.h"

class RectShape;
class TextField;

// One row of the documents list, 50 units high: kind and number, date and time, amount, the
// fiscal mark and the Print, Confirm and Void buttons by the row's state and the employee's
// rights. A tap on an active button sends "buttonTapped" {button, data: the row's record}.
class DocumentListItem : public OptionListItem
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 50;

    DocumentListItem(int index, const QVariantMap& record, qreal width,
                     QGraphicsItem* parent = nullptr);

    const DocumentRow& row() const { return m_row; }
    CustomButton* printButton() const { return m_print; }
    CustomButton* confirmButton() const { return m_confirm; }
    CustomButton* voidButton() const { return m_void; }
    // The fiscal mark, or nullptr when the row is not fiscal.
    RectShape* fiscalMark() const { return m_mark; }

protected:
    QVariantMap tapRecord() const override;

private:
    DocumentRow m_row;
    CustomButton* m_print = nullptr;
    CustomButton* m_confirm = nullptr;
    CustomButton* m_void = nullptr;
    RectShape* m_mark = nullptr;
};
