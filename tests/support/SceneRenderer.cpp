#include "support/SceneRenderer.h"

#include "platform/DisplayObject.h"
#include "platform/Stage.h"

#include <QDir>
#include <QGraphicsScene>
#include <QPainter>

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
    QImage image(stage.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                     | QPainter::SmoothPixmapTransform);
    const QRectF rect(QPointF(0, 0), QSizeF(stage.size()));
    stage.scene()->render(&p, rect, rect);
    p.end();
    return image;
}

QString SceneRenderer::saveStage(const Stage& stage, const QString& name)
{
    return saveImage(renderStage(stage), name);
}

QString SceneRenderer::saveImage(const QImage& image, const QString& name)
{
    if (image.isNull() || !QDir().mkpath(screensDir())) {
        return {};
    }
    const QString path = screensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}
