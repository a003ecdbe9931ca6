#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// The application-wide registry of shared objects and values. Created on first use and never
// emptied; a key that was never written (or holds an object that is gone) reads as nothing.
// Objects are held weakly, so a released screen never leaves a dangling entry behind.
class Stage;

class GlobalStore
{
public:
    // Keys read by several subsystems.
    static inline const QString STAGE = QStringLiteral("STAGE");
    static inline const QString STAGE_WIDTH = QStringLiteral("STAGE_WIDTH");
    static inline const QString STAGE_HEIGHT = QStringLiteral("STAGE_HEIGHT");
    static inline const QString RESCALE_STAGE_WIDTH = QStringLiteral("RESCALE_STAGE_WIDTH");
    static inline const QString RESCALE_STAGE_HEIGHT = QStringLiteral("RESCALE_STAGE_HEIGHT");
    static inline const QString RESCALE_RATIO = QStringLiteral("RESCALE_RATIO");
    static inline const QString RESCALE_ORIGINAL_WIDTH = QStringLiteral("RESCALE_ORIGINAL_WIDTH");
    static inline const QString RESCALE_ORIGINAL_HEIGHT = QStringLiteral("RESCALE_ORIGINAL_HEIGHT");
    static inline const QString ORIGINAL_WIDTH = QStringLiteral("ORIGINAL_WIDTH");
    static inline const QString ORIGINAL_HEIGHT = QStringLiteral("ORIGINAL_HEIGHT");
    static inline const QString DPI = QStringLiteral("DPI");
    static inline const QString STAGEVIDEO_AVAILABLE = QStringLiteral("STAGEVIDEO_AVAILABLE");
    static inline const QString PRELOAD = QStringLiteral("PRELOAD");
    static inline const QString PREVENT_TOUCH = QStringLiteral("PREVENT_TOUCH");
    static inline const QString SCREEN_CURRENT = QStringLiteral("SCREEN_CURRENT");
    static inline const QString SCREEN_SLIDE_CURRENT = QStringLiteral("SCREEN_SLIDE_CURRENT");
    static inline const QString VKEYBOARD_NORMAL = QStringLiteral("VKEYBOARD_NORMAL");
    static inline const QString VKEYBOARD_NORMAL_HIDDEN = QStringLiteral("VKEYBOARD_NORMAL_HIDDEN");
    static inline const QString VKEYBOARD_NUMERIC = QStringLiteral("VKEYBOARD_NUMERIC");
    static inline const QString OPTIONS_MENU = QStringLiteral("OPTIONS_MENU");
    static inline const QString LOCAL_USER_DATA = QStringLiteral("LOCAL_USER_DATA");
    static inline const QString LANG = QStringLiteral("LANG");
    static inline const QString OS = QStringLiteral("OS");
    static inline const QString SLIDER_USE_BITMAP = QStringLiteral("SLIDER_USE_BITMAP");
    static inline const QString SLIDER_USE_SMOOTHING = QStringLiteral("SLIDER_USE_SMOOTHING");

    // A value (text, number, flag, record); a null QVariant stores nothing.
    static void set(const QString& key, const QVariant& value);
    // An object, held weakly; nullptr stores nothing.
    static void setObject(const QString& key, QObject* object);
    // The value under `key`, or a null QVariant; an object key reads as a QObject*.
    static QVariant get(const QString& key);
    static QObject* object(const QString& key);
    template <class T> static T* objectAs(const QString& key)
    {
        return qobject_cast<T*>(object(key));
    }
    // True when the key holds a value or a live object.
    static bool has(const QString& key);

    static double number(const QString& key, double fallback = 0);
    static bool flag(const QString& key, bool fallback = false);
    static QString text(const QString& key);

    // Stage pixels per design unit; 1 until the scale has been computed.
    static double rescaleRatio();
    // The stage size in design units; the design size until the scale has been computed.
    static double rescaleStageWidth();
    static double rescaleStageHeight();
    // The stage size in pixels; the scaled design size until the scale has been computed.
    static double stageWidth();
    static double stageHeight();
    // Writes the scale values of a stage of `width` x `height` pixels at `ratio`.
    static void setScale(double ratio, double width, double height);
    // Publishes `stage` under STAGE and writes its scale values at each of its scale
    // computations from now on (at once when it has computed them already), so that they
    // are current when "resizeScreen" arrives.
    static void publishStage(Stage* stage);

private:
    static QHash<QString, QVariant>& values();
    static QHash<QString, QPointer<QObject>>& objects();
};
