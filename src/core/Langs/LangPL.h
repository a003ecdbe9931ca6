#pragma once

#include "core/LangPack.h"

// The built-in Polish table (language code "pl"), filled once when the program loads.
class LangPL
{
public:
    static const LangTable _translates;
};
