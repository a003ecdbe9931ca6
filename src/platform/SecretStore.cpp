/*
 * Keeps secret text fields in memory and saves them to the keychain or, failing that, to a private
 * file. load() picks the place for the run, and setField() and flush() follow that choice through
 * m_useKeychain until the next load. Damaged keychain text takes a round trip: load() passes it to
 * StoredFields::decode(), which calls back keepDamagedCopy() on this store. Keychain writes are
 * answered by callbacks, which share the file and the delete flag with the store.
 */
#include "platform/SecretStore.h"

#include "platform/AppPaths.h"
#include "platform/OsKeychain.h"
#include "platform/StoredFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
// The service name falls back to a fixed one, so an application without a name still finds the
// entries it wrote earlier.
QString keychainService()
{
    const QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("zelvik-pos") : app;
}
} // namespace

// Members are initialised in the order the class declares them. m_osKeychain has to stay ahead of
// m_keychain there, because the argument is empty once it is moved and a given keychain would then
// count as the system's.
SecretStore::SecretStore(const QString& name, Backend backend, std::shared_ptr<Keychain> keychain)
    : m_name(name), m_osKeychain(!keychain),
      // One entry per data directory, so that several registers on one machine stay apart.
      m_keychainKey(name + QLatin1Char('@') + QDir(AppPaths::dataDir()).absolutePath()),
      m_backend(backend),
      m_keychain(keychain ? std::move(keychain) : std::make_shared<OsKeychain>(keychainService())),
      m_file(std::make_shared<KeyValueStore>(name, KeyValueStore::Access::OwnerOnly))
{
    // The switch is for the operating system's keychain; a keychain given is always used.
    if (m_osKeychain && qEnvironmentVariable(kBackendEnvVar) == QLatin1String("file")) {
        m_backend = Backend::File;
    }
}

bool SecretStore::load()
{
    m_fields.clear();
    m_damagedCopy.clear();
    m_keychainText.clear();
    *m_fileToDelete = false;
    m_useKeychain = false;
    bool ok = true;
    if (m_backend == Backend::Automatic) {
        const Keychain::ReadResult read = m_keychain->read(m_keychainKey, kKeychainTimeoutMs);
        switch (read.status) {
        case Keychain::Status::Found:
            // Set before decoding: a damaged entry makes decode() call keepDamagedCopy(), which
            // looks at this flag to choose between keychain and file.
            m_useKeychain = true;
            ok = loadFromKeychain(read.text);
            break;
        case Keychain::Status::NotFound:
            // The service answered but has no entry yet. The fields start empty, unless the file
            // has some, and the next flush() creates the entry.
            m_useKeychain = true;
            break;
        case Keychain::Status::Unavailable:
        case Keychain::Status::Failed:
            qWarning("Keychain not available (%s); credentials are kept in %s",
                     qPrintable(read.error), qPrintable(m_file->filePath()));
            break;
        }
        if (m_useKeychain && !m_file->exists()) {
            return ok;
        }
    }
    const bool fileOk = m_file->load();
    if (!m_useKeychain) {
        m_fields = m_file->fields();
        return fileOk;
    }
    if (fileOk) {
        // The file's fields replace those of the entry as a whole and are not merged: an entry
        // with a and b and a file with only a leave only a.
        m_fields = m_file->fields();
    }
    // A damaged file goes too, but only once a copy of it is kept.
    *m_fileToDelete = fileOk || !m_file->keepDamagedCopy().isEmpty();
    // False also when just the keychain entry was damaged, even though the file's fields are now
    // loaded.
    return ok && fileOk;
}

bool SecretStore::loadFromKeychain(const QString& text)
{
    // Kept before decoding, since keepDamagedCopy() writes this raw text and may be called from
    // inside decode().
    m_keychainText = text;
    return StoredFields::decode(text.toUtf8(), *this, QStringLiteral("Keychain entry ") + m_name,
                                m_fields);
}

QString SecretStore::field(const QString& name) const
{
    return m_fields.value(name).toString();
}

void SecretStore::setField(const QString& name, const QString& value)
{
    m_fields.insert(name, value);
    // With the keychain in use a change stays in memory until flush().
    if (!m_useKeychain) {
        m_file->setField(name, value);
    }
}

bool SecretStore::flush()
{
    if (!m_useKeychain) {
        return m_file->flush();
    }
    // The keychain answers later; the fields in memory are the truth meanwhile.
    const QString text = QString::fromUtf8(StoredFields::encode(m_fields));
    // The callback holds its own copy of the fields, so a failed write saves them as they were at
    // this flush, not as changed since.
    m_keychain->write(
        m_keychainKey, text,
        [name = m_name, file = m_file, fields = m_fields,
         fileToDelete = m_fileToDelete](bool ok, const QString& error) {
            if (!ok) {
                // A keychain that went away must not take the fields with it: the private file
                // keeps them, and the next load that the keychain answers moves them back in.
                for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                    file->setField(it.key(), it.value().toString());
                }
                if (file->flush()) {
                    *fileToDelete = true;
                    qWarning("Keychain entry %s was not saved (%s); kept in %s", qPrintable(name),
                             qPrintable(error), qPrintable(file->filePath()));
                } else {
                    qWarning("Keychain entry %s was not saved: %s", qPrintable(name),
                             qPrintable(error));
                }
                return;
            }
            // When the file cannot be removed the flag stays set, and the next successful write
            // tries again.
            if (*fileToDelete) {
                if (QFile::remove(file->filePath())) {
                    *fileToDelete = false;
                } else {
                    qWarning("Store %s could not be deleted after moving to the keychain",
                             qPrintable(file->filePath()));
                }
            }
        });
    // Means only that the write was handed over; its failure shows up in the callback alone.
    return true;
}

QString SecretStore::keepDamagedCopy()
{
    if (!m_useKeychain) {
        return m_file->keepDamagedCopy();
    }
    // One copy for each load: a second call returns the same key without writing again.
    if (m_damagedCopy.isEmpty()) {
        const QString key = KeyValueStore::damagedName(m_keychainKey);
        m_keychain->write(key, m_keychainText, [key](bool ok, const QString& error) {
            if (!ok) {
                qWarning("Keychain entry %s could not be kept: %s", qPrintable(key),
                         qPrintable(error));
            }
        });
        m_damagedCopy = key;
    }
    return m_damagedCopy;
}
