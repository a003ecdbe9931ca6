#pragma once

#include "shell/ScrollListItem.h"
#include "ui/Tween.h"

#include <QPointer>

class CustomButton;
class KeyboardNumeric;
class NoteDialog;
class RectShape;
class TextField;

// What a receipt line asks of the screen it sits on.
class InvoiceHost
{
public:
    virtual ~InvoiceHost() = default;
    // The document discount a new line starts with; 0 for none.
    virtual double masterDiscount() const = 0;
    virtual NoteDialog* noteDialog() const = 0;
};

// One receipt line: number, title, unit price, quantity, discount and total on a box that
// slides open to its note and delete buttons; price, quantity and discount are edited on the
// shared numeric keypad. Events: "moveUpDown" {id}, "moveLeftRight" {id},
// "recalculateTotals", "discountChanged", "deleteItem" {id}, "rerenderList".
class InvoiceListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 480;
    static constexpr qreal H = 51;
    static constexpr qreal kTravel = 102;
    static constexpr qreal kTolerance = 20;

    InvoiceListItem(int id, int number, const QVariantMap& record, InvoiceHost* host);
    ~InvoiceListItem() override;

    QVariantMap& _artData() { return _itemData(); }
    void _addQuantity(double q);
    void _setDiscount(double d);
    void _updateNum(int n);
    void _addEffectExec();
    void _highlight() override { _addEffectExec(); }

    // Look and state, for the screen's tests.
    qreal boxX() const;
    bool isOpen() const { return boxX() <= -kTravel; }
    QString editedField() const { return m_edit; }
    TextField* field(const QString& name) const;
    CustomButton* deleteButton() const { return m_delete; }
    CustomButton* noteButton() const { return m_note; }
    bool highlightShown() const;

private:
    void recompute(bool notify = true);
    void onPress(const CustomEvent& e);
    void onMove(const CustomEvent& e);
    void onRelease(const CustomEvent& e);
    void onClickBox(const CustomEvent& e);
    void slideTo(qreal x);
    void startEdit(const QString& field);
    void onKey(const QString& key);
    void endEdit();
    void placeEditBackground();
    void openNote();
    KeyboardNumeric* keypad() const;

    InvoiceHost* m_host;
    DisplayObject* m_box = nullptr;
    RectShape* m_highlight = nullptr;
    RectShape* m_editBg = nullptr;
    TextField* m_num = nullptr;
    TextField* m_title = nullptr;
    TextField* m_price = nullptr;
    TextField* m_quantity = nullptr;
    TextField* m_discount = nullptr;
    TextField* m_total = nullptr;
    CustomButton* m_delete = nullptr;
    CustomButton* m_note = nullptr;
    QPointer<KeyboardNumeric> m_keypad;
    QPointer<NoteDialog> m_noteDialog;
    Tween::Ptr m_slide;
    Tween::Ptr m_fade;
    Tween::Ptr m_fadeDelay;
    enum class Press { None, Undecided, Sliding };
    Press m_press = Press::None;
    QPointF m_pressAt;
    qreal m_pressBoxX = 0;
    bool m_tapsOn = true;
    QString m_edit;
    bool m_reset = false;
};
