#pragma once

#include "shell/AmountDialog.h"

// Opens a shift with its starting cash (kind 1) or closes the open one with its end amount
// (kind 2), chosen from _shiftDbId at every _show. "dialogAction" {type: "confirm"} once the row
// is stored, {type: "cancel"} on Cancel; after a write a background synchronisation of shifts.
class ShiftDialog : public AmountDialog
{
    Q_OBJECT
public:
    explicit ShiftDialog(QGraphicsItem* parent = nullptr);

    qint64 _shiftDbId = 0;
    void _setShiftId(qint64 id) { _shiftDbId = id; }
    void _show();
    int kind() const { return m_kind; }

protected:
    void confirm() override;
    void cancel() override;
    void written(const QVariant& lastId) override;

private:
    int m_kind = 1;
};
