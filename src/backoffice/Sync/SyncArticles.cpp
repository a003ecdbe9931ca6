/*
 * Fetches the catalogue as raw JSON, finds its three lists on a worker, then refills articles,
 * categories and links in that order, each refill started by the completion of the one before. The
 * lists travel as positions in the JSON, so the same bytes are handed along with them down to the
 * last refill. The search index is invalidated before the first table changes and rebuilt after
 * the last.
 */
#include "backoffice/Sync/SyncArticles.h"

#include "backoffice/ArticleSearchIndex.h"
#include "backoffice/Sync/SyncValues.h"
#include "core/WhileAlive.h"
#include "core/WorkerTask.h"

#include <QHash>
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
    // Stored under another name than in the reply, where the member is `image_file`.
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
    // The link's id is not taken from the reply; each row carries the text "new" in its place.
    QVariantMap row{{QStringLiteral("id"), QStringLiteral("new")}};
    for (const char* k : {"cat_id", "art_id", "order_num"}) {
        row.insert(QLatin1String(k), SyncValues::received(l.value(QLatin1String(k))));
    }
    return row;
}

using Lists = SyncArticles::Lists;

// The three lists of the reply's data; none when one is missing or is no list.
std::optional<Lists> findLists(const QByteArray& json)
{
    const auto members = JsonScan::members(json, {0, json.size()});
    QHash<QString, QList<JsonScan::Span>> lists;
    // JSON that cannot be read as an object yields an empty list here, so the count below fails
    // and no list is returned.
    for (const auto& [key, span] : members.value_or(QList<std::pair<QString, JsonScan::Span>>{})) {
        if (key == QLatin1String("arts") || key == QLatin1String("cats") ||
            key == QLatin1String("links")) {
            const auto elements = JsonScan::elements(json, span);
            if (elements) {
                lists.insert(key, *elements);
            }
        }
    }
    // A repeated key overwrites its earlier entry and does not count twice, so 3 means that each
    // of the three names was found with a readable list.
    if (lists.size() != 3) {
        return std::nullopt;
    }
    return Lists{lists.value(QStringLiteral("arts")), lists.value(QStringLiteral("cats")),
                 lists.value(QStringLiteral("links"))};
}

} // namespace

void SyncArticles::_exec()
{
    status(QStringLiteral("sync_articles_data"));
    auto onData = [this](const QVariant& data) {
        // Both lambdas below capture this array by value, which shares the bytes without copying
        // them. The worker gets only the bytes and not the step, which may be gone before the
        // search ends.
        const QByteArray json = data.toByteArray();
        // The lists of a large catalogue take longer to find than a frame lasts.
        WorkerTask::run<std::optional<Lists>>(
            [json] { return findLists(json); },
            whileAliveCall(weak_from_this(), [this, json](const std::optional<Lists>& lists) {
                refillAll(json, lists);
            }));
    };
    pull(QStringLiteral("get_articles"), {}, Expect::Object, std::move(onData), true);
}

void SyncArticles::refillAll(const QByteArray& json, const std::optional<Lists>& lists)
{
    // All three lists or no table is touched.
    if (!lists) {
        fail();
        return;
    }
    // Taken once and carried into the innermost callback, which needs it again to guard the call
    // that follows the index rebuild.
    std::weak_ptr<SyncStep> weak = weak_from_this();
    const QList<JsonScan::Span> arts = lists->arts;
    const QList<JsonScan::Span> cats = lists->cats;
    const QList<JsonScan::Span> links = lists->links;
    status(QStringLiteral("sync_articles_updating"));
    // Comes before the first refill, so that the index does not stand for articles that are being
    // replaced.
    ArticleSearchIndex::_invalidate(whileAliveCall(weak, [=, this] {
        refillFromJson(
            QStringLiteral("articles"), json, arts, articleRow,
            progressStatus(QStringLiteral("sync_articles_updating")), [=, this] {
                status(QStringLiteral("sync_categories_updating"));
                refillFromJson(
                    QStringLiteral("categories"), json, cats, categoryRow, {}, [=, this] {
                        status(QStringLiteral("sync_categories_linking"));
                        refillFromJson(QStringLiteral("categories_links"), json, links, linkRow,
                                       progressStatus(QStringLiteral("sync_categories_linking")),
                                       [this, weak] {
                                           // The flag handed back is ignored: the step completes
                                           // whatever its value, since the tables are already
                                           // written.
                                           ArticleSearchIndex::_rebuild(
                                               whileAliveCall(weak, [this](bool) { complete(); }));
                                       });
                    });
            });
    }));
}
