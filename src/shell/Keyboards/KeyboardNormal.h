#pragma once

#include "shell/Keyboards/TextKeyboard.h"
#include "ui/DisplayObject.h"
#include "ui/TextField.h"
#include "ui/Tween.h"

#include <QHash>
#include <QPointer>

class CustomButton;
class RectShape;
class Stage;
class TextField;

// The full on-screen keyboard for text fields (Windows only). It edits a preview copy of the
// target's text and writes every change through to the target at once, followed by a key-down
// and a key-up without a key code, so owners react as if it were typed. Layout 1 holds the
// letters (with shift), layout 2 symbols and digits. Backspace repeats while held. The target's
// own focus events are stopped while the keyboard is open; closing sends it one focus-out.
class KeyboardNormal : public DisplayObject, public TextKeyboard
{
    Q_OBJECT
public:
    static inline const QString KEYBOARD_OPENED = QStringLiteral("keyboardOpened");
    static inline const QString KEYBOARD_CLOSED = QStringLiteral("keyboardClosed");
    static constexpr qreal kSlideSeconds = 0.5;
    static constexpr int kRepeatDelayMs = 500;
    static constexpr int kRepeatIntervalMs = 50;

    explicit KeyboardNormal(QGraphicsItem* parent = nullptr);
    ~KeyboardNormal() override;

    void _show(TextField* target) override;
    void _hide();

    bool isOpen() const { return m_target != nullptr; }
    bool backgroundCloses() const { return m_bgCloses; }
    int layout() const { return m_layout; }
    bool shiftOn() const { return m_shift; }
    TextField* target() const { return m_target; }
    TextField* preview() const { return m_preview; }
    DisplayObject* panel() const { return m_panel; }
    DisplayObject* background() const;
    // A key by its full name, such as "layout1_key_01" or "layout2_key_backspace".
    CustomButton* key(const QString& name) const { return m_keys.value(name); }

private:
    struct KeyDef
    {
        QString name;
        QString chars; // the character typed; empty for the function keys
        qreal units;   // width in key units
    };
    void build();
    void buildLayout(int layout, const QList<QList<KeyDef>>& rows);
    void layOut();
    void setUpLayout(int layout);
    void act(const QString& keyName);
    void typeChars(const QString& chars);
    void backspace();
    void moveCaret(int delta);
    void writeThrough();
    void refocus();
    void stopRepeat();
    void slide(bool in);

    RectShape* m_bg = nullptr;
    DisplayObject* m_panel = nullptr;
    RectShape* m_panelBg = nullptr;
    TextField* m_preview = nullptr;
    QHash<QString, CustomButton*> m_keys;
    QHash<QString, QString> m_chars; // full key name -> character
    DisplayObject* m_layouts[2] = {nullptr, nullptr};
    QPointer<TextField> m_target;
    QPointer<Stage> m_stage;
    Tween::Ptr m_slide;
    qreal m_restY = 0;
    int m_layout = 1;
    bool m_shift = false;
    bool m_bgCloses = false;
    int m_selBegin = 0;
    int m_selEnd = 0;
    QString m_lastKey;
    quint64 m_repeatTimer = 0;
    bool m_syncing = false;
};
