/*
 * Points the application's data directory at a temporary folder while the object lives.
 */
#include "support/TempDataDir.h"

#include "platform/AppPaths.h"

TempDataDir::TempDataDir()
{
    AppPaths::setDataDir(m_dir.path());
}

TempDataDir::~TempDataDir()
{
    AppPaths::setDataDir(QString());
}
