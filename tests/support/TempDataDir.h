#pragma once

#include <QString>
#include <QTemporaryDir>

// A private data directory for one test; the register's files go there and vanish with it.
class TempDataDir
{
public:
    TempDataDir();
    ~TempDataDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
