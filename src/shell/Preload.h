#pragma once

#include "ui/Clip.h"
#include "ui/Tween.h"

#include <QPointer>
#include <QUrl>

class CustomButton;
class CustomClip;
class EventDispatcher;
class RectShape;
class Stage;
class TextField;

// The loading overlay: a full-screen layer with a spinner, two lines of text and up to three
// buttons (Retry, Cancel, Update), shown during start-up, screen switches and the start-up and
// manual synchronisations. Type 1 (the default) covers the stage; type 2 lies as a card over
// a dimmed stage. While open it shows the synchroniser's "syncStatus" texts.
class Preload : public Clip
{
    Q_OBJECT
public:
    static inline const QString PRELOAD_OPENED = QStringLiteral("preloadOpened");
    static inline const QString PRELOAD_CLOSED = QStringLiteral("preloadClosed");
    static inline const QString BUTTON_PRESS = QStringLiteral("buttonPress");
    static inline const QString SYNC_STATUS = QStringLiteral("syncStatus");
    static constexpr qreal kFadeSeconds = 0.5;
    static constexpr qreal kButtonOffset = 80;

    // `syncEvents` is the synchroniser's dispatcher, whose "syncStatus" the overlay follows
    // while open; none for an overlay that shows no progress.
    explicit Preload(EventDispatcher* syncEvents = nullptr, QGraphicsItem* parent = nullptr);
    ~Preload() override;

    // True from the request to show until the request to hide.
    bool _screenOpened() const { return m_opened; }
    int type() const { return currentFrame(); }

    // A type other than 1 or 2 shows type 1.
    void _screenShow(int type = 0, bool noAnimation = false);
    void _screenHide();
    void _changeLoadText(const QString& text, const QString& text2 = {});
    void _buttonsShow(bool retry = true, bool cancel = true);
    void _buttonUpdateShow();
    void _buttonsHide();

    // Where the Update button leads: the store on Android (Linux on a phone or tablet) and on
    // iOS, the download page on Windows, macOS, desktop Linux and any other system.
    static QUrl updateLink(const QString& osClass, bool mobile);

    TextField* firstLine() const { return m_text1; }
    TextField* secondLine() const { return m_text2; }
    CustomButton* retryButton() const { return m_retry; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* updateButton() const { return m_update; }
    CustomClip* spinner() const { return m_spinner; }

protected:
    void frameChanged(int frame) override;

private:
    void layOut();
    void followStatus(bool on);
    void fadeOut();
    void killTweens();

    QPointer<Stage> m_stage;
    EventDispatcher* m_syncEvents = nullptr;
    RectShape* m_bg = nullptr;
    RectShape* m_card = nullptr;
    CustomClip* m_spinner = nullptr;
    TextField* m_text1 = nullptr;
    TextField* m_text2 = nullptr;
    CustomButton* m_retry = nullptr;
    CustomButton* m_cancel = nullptr;
    CustomButton* m_update = nullptr;
    Tween::Ptr m_fade;
    Tween::Ptr m_wait;
    bool m_opened = false;
    bool m_following = false;
    bool m_closing = false;
};
