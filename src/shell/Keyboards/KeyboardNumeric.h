#pragma once

#include "ui/DisplayObject.h"
#include "ui/Tween.h"

#include <QHash>
#include <QPointer>

class CustomButton;
class RectShape;
class Stage;

// The on-screen numeric keypad. It never changes a value itself: it reports keys as events
// ("keyPress" {key}: "0" ... "9", "00", "-", "Del", "Clear"; "keyPressAmount" {key: the
// amount as text} from the quick amounts) and the field's owner applies them, through
// KeypadAmountEntry for amounts. It opens next to the field that shows the value, below it
// (pointing up) or, near the bottom of the stage, above it (pointing down), and takes the
// hardware keyboard's digits, Delete, Backspace, minus, C and Enter while open. A tap beside
// the panel only closes it.
class KeyboardNumeric : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString KEYBOARD_OPENED = QStringLiteral("keyboardOpened");
    static inline const QString KEYBOARD_CLOSED = QStringLiteral("keyboardClosed");
    static inline const QString KEY_PRESS = QStringLiteral("keyPress");
    static inline const QString KEY_PRESS_AMOUNT = QStringLiteral("keyPressAmount");
    static constexpr qreal kFadeSeconds = 0.5;

    explicit KeyboardNumeric(QGraphicsItem* parent = nullptr);
    ~KeyboardNumeric() override;

    // `target` is the field that shows the value; with `showAmounts` the quick amounts of the
    // setting `currency` are offered (none for a currency without them).
    void _show(DisplayObject* target, bool showAmounts = false);
    void _hide();
    bool isOpen() const { return m_open; }

    // The four quick amounts of a currency (ISO 4217 numeric), or none.
    static QList<double> quickAmounts(int currency);

    DisplayObject* panel() const { return m_panel; }
    DisplayObject* amountsStrip() const { return m_amounts; }
    DisplayObject* arrowUp() const;
    DisplayObject* arrowDown() const;
    // A key by its name (`key_button_7`, `key_button_ok`, `amt_button_1`, ...).
    CustomButton* key(const QString& name) const { return m_keys.value(name); }
    qreal panelWidth() const { return m_panelSize.width(); }
    qreal panelHeight() const;

private:
    void buildKeys();
    void layOutBackground();
    void listen(bool on);
    void onHardwareKey(int keyCode);
    void setAmountsShown(bool shown);

    RectShape* m_bg = nullptr;
    DisplayObject* m_panel = nullptr;
    RectShape* m_panelBg = nullptr;
    DisplayObject* m_amounts = nullptr;
    RectShape* m_arrowUp = nullptr;
    RectShape* m_arrowDown = nullptr;
    QHash<QString, CustomButton*> m_keys;
    QHash<CustomButton*, qreal> m_keyY; // y of each key without the strip
    QSizeF m_panelSize;
    QPointer<Stage> m_stage;       // hardware keys, while open
    QPointer<Stage> m_resizeStage; // "resizeScreen", from the first opening on
    Tween::Ptr m_fade;
    bool m_open = false;
    bool m_amountsShown = false;
    int m_currency = 0;
    QString m_currencyTitle;
};
