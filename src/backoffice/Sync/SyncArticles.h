#pragma once

#include "backoffice/Sync/SyncStep.h"

#include <optional>

// Replaces the articles, categories and their links with the back office's catalogue; each table is
// replaced whole or not at all, and the three lists are checked before any is touched.
class SyncArticles : public SyncStep
{
public:
    void _exec() override;

    // Where the three lists lie in the reply's data.
    struct Lists
    {
        QList<JsonScan::Span> arts;
        QList<JsonScan::Span> cats;
        QList<JsonScan::Span> links;
    };

private:
    void refillAll(const QByteArray& json, const std::optional<Lists>& lists);
};
