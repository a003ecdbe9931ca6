#pragma once

#include "backoffice/Sync/SyncStep.h"

// Replaces the articles, categories and their links with the back office's catalogue; each table is
// replaced whole or not at all, and the three lists are checked before any is touched.
class SyncArticles : public SyncStep
{
public:
    void _exec() override;
};
