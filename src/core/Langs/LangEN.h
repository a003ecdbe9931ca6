#pragma once

#include "core/LangPack.h"

// The built-in English table (language code "en"), filled once when the program loads.
class LangEN
{
public:
    static const LangTable _translates;
};
