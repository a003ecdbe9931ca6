#pragma once

#include "core/LangPack.h"

// The built-in Slovene table (language code "si"), filled once when the program loads.
class LangSI
{
public:
    static const LangTable _translates;
};
