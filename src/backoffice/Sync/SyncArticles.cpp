#include "backoffice/Sync/SyncArticles.h"

#include "backoffice/Sync/SyncValues.h"

#include <QJsonObject>

namespace {

QVariantMap articleRow(const QJsonObject& a)
{
    QVariantMap row;
    row.insert(QStringLiteral("id"), SyncValues::received(a.value(QLatin1String("id"))));
    for (const char* c : {"code", "bar_code", "title", "unit_mark", "unit_title", "color"}) {
        row.insert(QLatin1String(c), SyncValues::received(a.value(QLatin1String(c))));
    }
    for (const char* c :
         {"type", "price", "vat_id", "vat_percents", "vat_calc", "vat_nontaxable_id", "unit_id"}) {
        row.insert(QLatin1String(c), SyncValues::number(a.value(QLatin1String(c))));
    }
    row.insert(QStringLiteral("image_file_remote"),
               SyncValues::received(a.value(QLatin1String("image_file"))));
    return row;
}

QVariantMap categoryRow(const QJsonObject& c)
{
    QVariantMap row;
    for (const char* k : {"id", "title", "color", "order_num"}) {
        row.insert(QLatin1String(k), SyncValues::received(c.value(QLatin1String(k))));
    }
    return row;
}

QVariantMap linkRow(const QJsonObject& l)
{
    QVariantMap row{{QStringLiteral("id"), QStringLiteral("new")}};
    for (const char* k : {"cat_id", "art_id", "order_num"}) {
        row.insert(QLatin1String(k), SyncValues::received(l.value(QLatin1String(k))));
    }
    return row;
}

} // namespace

void SyncArticles::_exec()
{
    status(QStringLiteral("sync_articles_data"));
    std::weak_ptr<SyncStep> weak = weak_from_this();
    pull(
        QStringLiteral("get_articles"), {}, Expect::Object,
        [this, weak](const QVariant& data) {
            if (!weak.lock()) {
                return;
            }
            const QJsonObject lists = data.value<QJsonValue>().toObject();
            // All three lists or no table is touched.
            for (const char* name : {"arts", "cats", "links"}) {
                if (!lists.value(QLatin1String(name)).isArray()) {
                    fail();
                    return;
                }
            }
            const QJsonArray arts = lists.value(QLatin1String("arts")).toArray();
            const QJsonArray cats = lists.value(QLatin1String("cats")).toArray();
            const QJsonArray links = lists.value(QLatin1String("links")).toArray();
            auto progress = [this](const QString& key) {
                return [this, key](qint64 current, qint64 total) {
                    status(key, current < total ? progressText(current, total)
                                                : tr(QStringLiteral("sync_ok")));
                };
            };
            status(QStringLiteral("sync_articles_updating"));
            refillFromJson(
                QStringLiteral("articles"), arts, articleRow,
                progress(QStringLiteral("sync_articles_updating")), [=, this] {
                    status(QStringLiteral("sync_categories_updating"));
                    refillFromJson(QStringLiteral("categories"), cats, categoryRow, {}, [=, this] {
                        status(QStringLiteral("sync_categories_linking"));
                        refillFromJson(QStringLiteral("categories_links"), links, linkRow,
                                       progress(QStringLiteral("sync_categories_linking")),
                                       [this] { complete(); });
                    });
                });
        },
        true);
}
