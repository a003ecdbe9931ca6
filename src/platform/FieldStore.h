#pragma once

#include <QString>
#include <QVariantMap>

// A named entry of local persistent storage: text fields, read once and saved by an explicit
// flush. Implemented over a file and over the operating system's keychain.
class FieldStore
{
public:
    virtual ~FieldStore() = default;

    // Reads the entry. An absent entry is no fields and no error. An entry that cannot be read
    // as fields is kept aside (keepDamagedCopy) and reads as no fields; the answer is then false.
    virtual bool load() = 0;
    // The empty text for an absent field.
    virtual QString field(const QString& name) const = 0;
    virtual void setField(const QString& name, const QString& value) = 0;
    // Saves every field at once, replacing the previous entry only when the new one is complete.
    // A failure is logged and answered with false; the fields in memory keep their values.
    virtual bool flush() = 0;
    // Keeps the entry as it is now on disk beside it under a dated name, once per load.
    // Answers where it went (empty when nothing was kept).
    virtual QString keepDamagedCopy() = 0;
};
