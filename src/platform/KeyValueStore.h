#pragma once

#include "platform/FieldStore.h"

// A named store of text fields in one JSON file of the data directory ("<name>.json"). Saves
// are atomic: the file is replaced only by a complete new one, so a crash during a save leaves
// the previous content.
class KeyValueStore : public FieldStore
{
public:
    enum class Access {
        Shared,
        // Created readable and writable by the owner alone, and kept so: it holds secrets.
        OwnerOnly,
    };

    explicit KeyValueStore(const QString& name, Access access = Access::Shared);

    QString filePath() const { return m_path; }
    bool exists() const;
    const QVariantMap& fields() const { return m_fields; }

    bool load() override;
    QString field(const QString& name) const override;
    void setField(const QString& name, const QString& value) override;
    bool flush() override;
    QString keepDamagedCopy() override;

    // "<base>.damaged-yyyyMMdd-HHmmss" by the clock's local time.
    static QString damagedName(const QString& base);

private:
    // `created`: there was no file, and an empty private one now stands in its place.
    bool prepareOwnerOnlyFile(bool& created);

    QString m_path;
    Access m_access;
    QVariantMap m_fields;
    QString m_damagedCopy;
};
