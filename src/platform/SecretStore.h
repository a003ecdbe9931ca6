#pragma once

#include "platform/FieldStore.h"
#include "platform/KeyValueStore.h"
#include "platform/Keychain.h"

#include <memory>

// A named store of text fields that hold secrets. It lives in the operating system's keychain
// where a keychain service answers at load, and otherwise in "<name>.json" of the data directory,
// readable by the user alone. That file is only written while the keychain does not answer, so
// when it is there at a load that the keychain answers, its fields are the newer ones: they move
// into the keychain and the file is deleted once they are there. A keychain write that fails
// (the service went away mid-run) leaves the fields in that file, to the same end.
class SecretStore : public FieldStore
{
public:
    enum class Backend { Automatic, File };
    // "file" keeps the operating system's keychain out of the way (tests set it).
    static constexpr const char* kBackendEnvVar = "ZELVIK_SECRET_STORE";
    // A missing keychain service must not hold up start-up for long.
    static constexpr int kKeychainTimeoutMs = 3000;

    // Without a keychain given, the operating system's one (the store keeps it).
    explicit SecretStore(const QString& name, Backend backend = Backend::Automatic,
                         std::shared_ptr<Keychain> keychain = nullptr);

    bool usesKeychain() const { return m_useKeychain; }
    QString filePath() const { return m_file->filePath(); }
    QString keychainKey() const { return m_keychainKey; }

    bool load() override;
    QString field(const QString& name) const override;
    void setField(const QString& name, const QString& value) override;
    bool flush() override;
    QString keepDamagedCopy() override;

private:
    bool loadFromKeychain(const QString& text);

    QString m_name;
    bool m_osKeychain;
    QString m_keychainKey;
    Backend m_backend;
    std::shared_ptr<Keychain> m_keychain;
    bool m_useKeychain = false;
    // Shared with the keychain's answers, which may come after the store is gone.
    std::shared_ptr<KeyValueStore> m_file;
    QVariantMap m_fields;
    QString m_keychainText;
    QString m_damagedCopy;
    std::shared_ptr<bool> m_fileToDelete = std::make_shared<bool>(false);
};
