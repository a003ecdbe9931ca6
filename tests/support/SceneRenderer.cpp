/*
 * Paints a display object or the whole stage into an image and writes images as PNG files. The
 * save calls render first and pass the result to saveImage(). A null image, such as the one
 * render() gives for a null object, therefore ends as an empty path with no file written.
 */
#include "support/SceneRenderer.h"

#include "ui/DisplayObject.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QPainter>
#include <QResizeEvent>

QString SceneRenderer::screensDir()
{
    return QStringLiteral(ZELVIK_BINARY_DIR "/screens");
}

QImage SceneRenderer::render(const DisplayObject* object, qreal scale, const QColor& background)
{
    if (!object) {
        return {};
    }
    QImage picture = object->renderToImage(scale);
    // Only full transparency skips the fill. A half-transparent background is painted first, with
    // the picture blended over it.
    if (background.alpha() == 0) {
        return picture;
    }
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

QString SceneRenderer::save(const DisplayObject* object, const QString& name, qreal scale,
                            const QColor& background)
{
    return saveImage(render(object, scale, background), name);
}

QImage SceneRenderer::renderStage(const Stage& stage)
{
    // The view's own painting (what the window shows), which culls what lies outside.
    QGraphicsView* view = stage.view();
    // The grab below takes a rectangle of the stage's size, so the view has to be that large.
    if (view->size() != stage.size()) {
        view->resize(stage.size());
    }
    if (!view->isVisible()) {
        // A window never shown has not laid out its viewport yet.
        QResizeEvent resize(stage.size(), view->size());
        QCoreApplication::sendEvent(view, &resize);
    }
    QImage image = view->viewport()->grab(QRect(QPoint(0, 0), stage.size())).toImage();
    // A grabbed pixmap's format depends on the platform; converting gives callers one pixel
    // layout.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString SceneRenderer::saveStage(const Stage& stage, const QString& name)
{
    return saveImage(renderStage(stage), name);
}

QString SceneRenderer::saveImage(const QImage& image, const QString& name)
{
    // mkpath() also succeeds when the folder exists already.
    if (image.isNull() || !QDir().mkpath(screensDir())) {
        return {};
    }
    const QString path = screensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}
