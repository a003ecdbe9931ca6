#pragma once

#include "sales/screenMainInvoice/TextLineDialog.h"

// A six-character lot number whose first two characters give a day (1-31) and the next two a
// month (1-12). OK with a valid number sends "lotNumberChanged" {lot_number} and closes; an
// invalid one shows the input's error look. Every close sends "dialogClosed" first.
class LotNumberDialog : public TextLineDialog
{
    Q_OBJECT
public:
    static inline const QString LOT_NUMBER_CHANGED = QStringLiteral("lotNumberChanged");

    explicit LotNumberDialog(QGraphicsItem* parent = nullptr);

    void _show(const QString& title, const QString& lotNumber = {});
    static bool valid(const QString& text);

protected:
    void accepted() override;
};
