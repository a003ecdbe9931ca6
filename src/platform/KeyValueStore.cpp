#include "platform/KeyValueStore.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/StoredFields.h"

#include <QFile>
#include <QSaveFile>

namespace {
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
}

KeyValueStore::KeyValueStore(const QString& name, Access access)
    : m_path(AppPaths::filePath(name + QStringLiteral(".json"))), m_access(access)
{
}

bool KeyValueStore::exists() const
{
    return QFile::exists(m_path);
}

bool KeyValueStore::load()
{
    m_fields.clear();
    m_damagedCopy.clear();
    QFile file(m_path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        const QString error = file.errorString();
        const QString copy = keepDamagedCopy();
        qWarning("Store %s cannot be read (%s); kept as %s, starting empty", qPrintable(m_path),
                 qPrintable(error), qPrintable(copy));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return StoredFields::decode(bytes, *this, QStringLiteral("Store ") + m_path, m_fields);
}

QString KeyValueStore::field(const QString& name) const
{
    return m_fields.value(name).toString();
}

void KeyValueStore::setField(const QString& name, const QString& value)
{
    m_fields.insert(name, value);
}

bool KeyValueStore::prepareOwnerOnlyFile(bool& created)
{
    // QSaveFile creates its temporary file private when the target exists and then gives it the
    // target's permissions, so a private target keeps every step private.
    created = false;
    QFile file(m_path);
    if (file.exists()) {
        return (file.permissions() & ~(kOwnerOnly | QFile::ReadUser | QFile::WriteUser)) == 0 ||
               file.setPermissions(kOwnerOnly);
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        return false;
    }
    file.close();
    created = true;
    return true;
}

bool KeyValueStore::flush()
{
    bool placeholder = false;
    if (m_access == Access::OwnerOnly && !prepareOwnerOnlyFile(placeholder)) {
        qWarning("Store %s cannot be made private; not saved", qPrintable(m_path));
        return false;
    }
    // Where there was no file before, a failed save leaves none (an empty one would read as
    // damaged at the next start).
    auto fail = [&](const char* what, const QString& error) {
        if (placeholder) {
            QFile::remove(m_path);
        }
        qWarning("Store %s was not saved%s: %s", qPrintable(m_path), what, qPrintable(error));
        return false;
    };
    const QByteArray bytes = StoredFields::encode(m_fields);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail("", file.errorString());
    }
    // The write only fills a buffer and commit() ignores a failed flush (a full disk), so the
    // flush is checked here: a commit after it would put a short file in place of the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        file.commit();
        return fail(placeholder ? "" : ", the previous file is kept", error);
    }
    if (!file.commit()) {
        return fail("", file.errorString());
    }
    return true;
}

QString KeyValueStore::damagedName(const QString& base)
{
    return base + QStringLiteral(".damaged-") +
           Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString KeyValueStore::keepDamagedCopy()
{
    if (!m_damagedCopy.isEmpty() || !exists()) {
        return m_damagedCopy;
    }
    // A new name every time, so an earlier copy is never overwritten.
    const QString base = damagedName(m_path);
    QString name = base;
    for (int n = 1; QFile::exists(name) && n < 1000; ++n) {
        name = base + QLatin1Char('-') + QString::number(n);
    }
    QFile source(m_path);
    if (!source.open(QIODevice::ReadOnly)) {
        // What cannot be read is moved aside whole, so that the next save cannot replace it.
        if (QFile::rename(m_path, name)) {
            m_damagedCopy = name;
            return name;
        }
        qWarning("Store %s cannot be kept aside: %s", qPrintable(m_path),
                 qPrintable(source.errorString()));
        return QString();
    }
    const QByteArray bytes = source.readAll();
    const QFile::Permissions permissions =
        m_access == Access::OwnerOnly ? kOwnerOnly : source.permissions();
    QFile copy(name);
    if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) &&
        copy.write(bytes) == bytes.size() && copy.flush()) {
        m_damagedCopy = name;
        return name;
    }
    if (copy.isOpen()) {
        copy.close();
        copy.remove();
    }
    qWarning("Store %s cannot be kept aside: %s", qPrintable(m_path),
             qPrintable(copy.errorString()));
    return QString();
}
