#pragma once

#include <QString>

// A consistent copy of a live SQLite database, taken through SQLite's online backup on a
// connection of its own, so writers on other connections neither corrupt nor tear it. The
// copy is written into a temporary file beside the target and renamed over the target only
// once complete: a failed export never leaves a half file under the day's name.
class DatabaseExport
{
public:
    struct Result
    {
        bool ok = false;
        QString path;  // the target's full native path
        QString error; // the system's text of the failure
    };

    // Copies `source` to `folder`/`fileName`, creating the folder when missing.
    static Result run(const QString& source, const QString& folder, const QString& fileName);
};
