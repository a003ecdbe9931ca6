#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class DisplayObject;
class Stage;

// Renders display objects or the whole stage offscreen and saves them as PNG files under
// ZELVIK_BINARY_DIR "/screens/NAME.png", for people to look at.
class SceneRenderer
{
public:
    static QString screensDir();

    // The object and its descendants alone (nothing around them), in its own coordinates,
    // at `scale` pixels per unit, over `background`.
    static QImage render(const DisplayObject* object, qreal scale = 1.0,
                         const QColor& background = Qt::transparent);
    static QString save(const DisplayObject* object, const QString& name, qreal scale = 1.0,
                        const QColor& background = Qt::transparent);

    // The whole stage as its window shows it, at the stage's pixel size.
    static QImage renderStage(const Stage& stage);
    static QString saveStage(const Stage& stage, const QString& name);

    // Saves an image; returns its path (empty when it could not be written).
    static QString saveImage(const QImage& image, const QString& name);
};
