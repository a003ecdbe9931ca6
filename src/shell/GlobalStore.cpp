/*
 * Holds plain values and weakly held objects in two static maps. Each write through set() or
 * setObject() removes the key from the other map, so a key has one meaning at a time. The scale
 * values come from the stage by way of publishStage() and setScale(), and the size getters fall
 * back to a design size of 960 by 720 while no positive size is stored.
 */
#include "shell/GlobalStore.h"

#include "ui/Stage.h"

QHash<QString, QVariant>& GlobalStore::values()
{
    // A static inside the function exists from the first call on, so use during static
    // initialisation doesn't depend on the order of source files.
    static QHash<QString, QVariant> store;
    return store;
}

QHash<QString, QPointer<QObject>>& GlobalStore::objects()
{
    static QHash<QString, QPointer<QObject>> store;
    return store;
}

void GlobalStore::set(const QString& key, const QVariant& value)
{
    objects().remove(key);
    // An invalid or nullptr value erases the key, so has() turns false and the typed getters give
    // their fallbacks.
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) {
        values().remove(key);
        return;
    }
    values().insert(key, value);
}

void GlobalStore::setObject(const QString& key, QObject* object)
{
    values().remove(key);
    if (!object) {
        objects().remove(key);
        return;
    }
    objects().insert(key, object);
}

QVariant GlobalStore::get(const QString& key)
{
    if (QObject* o = object(key)) {
        return QVariant::fromValue(o);
    }
    return values().value(key);
}

QObject* GlobalStore::object(const QString& key)
{
    const auto it = objects().constFind(key);
    // The entry of a destroyed object stays in the map, but its QPointer reads as null.
    return it == objects().constEnd() ? nullptr : it.value().data();
}

bool GlobalStore::has(const QString& key)
{
    return object(key) != nullptr || values().contains(key);
}

double GlobalStore::number(const QString& key, double fallback)
{
    const QVariant v = values().value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The fallback serves both a missing key and a value that doesn't convert to a number.
    return ok ? d : fallback;
}

bool GlobalStore::flag(const QString& key, bool fallback)
{
    const auto it = values().constFind(key);
    return it == values().constEnd() ? fallback : it.value().toBool();
}

QString GlobalStore::text(const QString& key)
{
    return values().value(key).toString();
}

double GlobalStore::rescaleRatio()
{
    const double r = number(RESCALE_RATIO, 1);
    // Zero and negative ratios read as 1, so callers can divide by the result.
    return r > 0 ? r : 1;
}

double GlobalStore::rescaleStageWidth()
{
    const double w = number(RESCALE_STAGE_WIDTH, 0);
    return w > 0 ? w : 960;
}

double GlobalStore::rescaleStageHeight()
{
    const double h = number(RESCALE_STAGE_HEIGHT, 0);
    return h > 0 ? h : 720;
}

double GlobalStore::stageWidth()
{
    const double w = number(STAGE_WIDTH, 0);
    // With just a ratio of 1.5 stored, this gives 960 * 1.5 = 1440.
    return w > 0 ? w : rescaleStageWidth() * rescaleRatio();
}

double GlobalStore::stageHeight()
{
    const double h = number(STAGE_HEIGHT, 0);
    return h > 0 ? h : rescaleStageHeight() * rescaleRatio();
}

void GlobalStore::setScale(double ratio, double width, double height)
{
    // Keeps the divisions below defined. A ratio of 2 with 1920 x 1080 pixels gives 960 x 540
    // design units, and 480 x 360 for the RESCALE_ORIGINAL keys.
    if (ratio <= 0) {
        ratio = 1;
    }
    set(RESCALE_RATIO, ratio);
    set(STAGE_WIDTH, width);
    set(STAGE_HEIGHT, height);
    set(RESCALE_STAGE_WIDTH, width / ratio);
    set(RESCALE_STAGE_HEIGHT, height / ratio);
    set(RESCALE_ORIGINAL_WIDTH, 960 / ratio);
    set(RESCALE_ORIGINAL_HEIGHT, 720 / ratio);
}

void GlobalStore::publishStage(Stage* stage)
{
    setObject(STAGE, stage);
    if (!stage) {
        return;
    }
    const auto publish = [](const Stage::ScaleValues& v) {
        setScale(v.ratio, v.stageWidth, v.stageHeight);
    };
    stage->setScaleListener(publish);
    // A width of 0 means there is no computed scale to write yet; the listener delivers it later.
    if (stage->scaleValues().stageWidth > 0) {
        publish(stage->scaleValues());
    }
}
