/*
 * Keeps settings, print templates and credentials as three maps in memory and writes one whole map
 * back to its store at each change. _init loads the stores and decodes their fields into the maps;
 * a write changes the map first, then encodes it into its field and flushes. The readers look only
 * at the maps and never load anything, so _init or a write must have run before them. Settings and
 * templates are two fields of one store, while the credentials have a store of their own that
 * reuses the field name `appData`.
 */
#include "core/Settings.h"

#include "core/NumberText.h"
#include "core/SettingsKeys.h"
#include "core/StoreEncoding.h"
#include "platform/KeyValueStore.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>

namespace {

const QString kAppDataStore = QStringLiteral("AppData");
const QString kCredentialsStore = QStringLiteral("AppDataEnc");
const QString kAppVerField = QStringLiteral("appVer");
const QString kAppDataField = QStringLiteral("appData");
const QString kPrintTemplatesField = QStringLiteral("printTemplates");

struct State
{
    QVariantMap data;
    QVariantMap templates;
    QVariantMap credentials;
    QString appVer;
    std::unique_ptr<KeyValueStore> appStore;
    std::unique_ptr<SecretStore> credentialStore;
};

// A local static is built at the first call, so the state is ready even when another static object
// asks for it during start-up.
State& state()
{
    static State s;
    return s;
}

// The settings store serves as the mark for "loaded". _init creates both stores, so this one test
// covers the credentials too.
void ensureInit()
{
    if (!state().appStore) {
        Settings::_init();
    }
}

bool isCredentialKey(const QString& key)
{
    return key == SettingsKeys::code;
}

// Values are kept as text; a write without a value is an empty entry (JSON null).
QVariant storedValue(const QVariant& value)
{
    // Invalid and null both become a null pointer value, which is written as JSON null and which
    // textOf later reads as no text.
    if (!value.isValid() || value.isNull()) {
        return QVariant::fromValue(nullptr);
    }
    return NumberText::fromVariant(value);
}

// Fills `target` from one field. A field that cannot be decoded leaves the object empty; the
// store is kept aside first, and only then is the field cleared, so nothing is lost.
void loadObject(FieldStore& store, const QString& storeName, const QString& field,
                QVariantMap& target)
{
    target.clear();
    const QString text = store.field(field);
    if (text.isEmpty()) {
        store.setField(field, QString());
        return;
    }
    if (const auto decoded = StoreEncoding::decode(text)) {
        target = *decoded;
        return;
    }
    // The copy comes before the field is touched, because clearing the field removes the only
    // other trace of the text. Without a copy the field is left as it is.
    const QString copy = store.keepDamagedCopy();
    if (copy.isEmpty()) {
        qWarning("Store %s: field %s cannot be decoded and could not be kept aside; starting "
                 "empty",
                 qPrintable(storeName), qPrintable(field));
        return;
    }
    qWarning("Store %s: field %s cannot be decoded; the store is kept as %s, starting empty",
             qPrintable(storeName), qPrintable(field), qPrintable(copy));
    store.setField(field, QString());
}

// The text of a stored value: texts as they are, numbers as their decimal text; anything else
// (an empty entry, a list, an object) is no text.
QString textOf(const QVariant& value)
{
    // The number types are listed because a value read back from JSON arrives as a number if it
    // was stored as one. A bool is not listed and so counts as no text.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return NumberText::fromVariant(value);
    default:
        return QString();
    }
}

// Makes the same choice of map as _writeLocalSettings, so that `code` is found where it was
// written.
QVariant settingValue(const QString& key)
{
    return isCredentialKey(key) ? state().credentials.value(key) : state().data.value(key);
}

} // namespace

void Settings::_init()
{
    State& s = state();
    s.appVer = QCoreApplication::applicationVersion();
    if (s.appVer.isEmpty()) {
        s.appVer = QStringLiteral(ZELVIK_VERSION);
    }

    s.appStore = std::make_unique<KeyValueStore>(kAppDataStore);
    s.appStore->load();
    // Set only while empty: the store keeps the version that first filled the field, whereas
    // _appVer() gives the running one.
    if (s.appStore->field(kAppVerField).isEmpty()) {
        s.appStore->setField(kAppVerField, s.appVer);
    }
    loadObject(*s.appStore, kAppDataStore, kAppDataField, s.data);
    loadObject(*s.appStore, kAppDataStore, kPrintTemplatesField, s.templates);
    s.appStore->flush();

    s.credentialStore = std::make_unique<SecretStore>(kCredentialsStore);
    s.credentialStore->load();
    loadObject(*s.credentialStore, kCredentialsStore, kAppDataField, s.credentials);
    s.credentialStore->flush();
}

bool Settings::_writeLocalSettings(const QString& key, const QVariant& value)
{
    // The redirect comes before anything is stored, so `code` never enters the settings map by
    // this way.
    if (isCredentialKey(key)) {
        return _writeLocalEncryptedSettings(key, value);
    }
    ensureInit();
    State& s = state();
    s.data.insert(key, storedValue(value));
    // One field holds the whole map as a single text, so changing one key means encoding all of
    // them again.
    s.appStore->setField(kAppDataField, StoreEncoding::encode(s.data));
    return s.appStore->flush();
}

bool Settings::_writeLocalEncryptedSettings(const QString& key, const QVariant& value)
{
    ensureInit();
    State& s = state();
    // The key is not checked here. Apart from `code`, an entry written this way is found by
    // secret(), not by text() or number().
    s.credentials.insert(key, storedValue(value));
    s.credentialStore->setField(kAppDataField, StoreEncoding::encode(s.credentials));
    return s.credentialStore->flush();
}

bool Settings::_writeLocalPrintTemplates(const QString& kind, const QVariant& markup)
{
    ensureInit();
    State& s = state();
    s.templates.insert(kind, storedValue(markup));
    s.appStore->setField(kPrintTemplatesField, StoreEncoding::encode(s.templates));
    return s.appStore->flush();
}

// The reference is to the live map: later writes and a new _init show through it. Take a copy
// where a fixed state is needed.
const QVariantMap& Settings::_local_data()
{
    return state().data;
}

const QVariantMap& Settings::_local_print_template()
{
    return state().templates;
}

const QVariantMap& Settings::_local_encrypted_data()
{
    return state().credentials;
}

QString Settings::_appVer()
{
    return state().appVer;
}

QString Settings::text(const QString& key, const QString& fallback)
{
    // The fallback stands in for an absent key, a null entry, a list and an empty text alike. "0"
    // is a text and is returned.
    const QString t = textOf(settingValue(key));
    return t.isEmpty() ? fallback : t;
}

bool Settings::isOnValue(const QVariant& value)
{
    // The comparison is exact: "1 ", "true" and a floating-point 1.0 are all off.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString() == QLatin1String("1");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

bool Settings::isOn(const QString& key)
{
    return isOnValue(settingValue(key));
}

double Settings::number(const QString& key, double fallback)
{
    const QString t = textOf(settingValue(key)).trimmed();
    if (t.isEmpty()) {
        return fallback;
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The finite test is needed because "nan" and "inf" parse successfully. " 2.5 " gives 2.5,
    // while "2,5" does not parse and gives the fallback.
    return ok && std::isfinite(value) ? value : fallback;
}

bool Settings::isNonZero(const QString& key)
{
    return number(key) != 0;
}

qint64 Settings::integer(const QString& key, qint64 fallback)
{
    const QString t = textOf(settingValue(key)).trimmed();
    if (t.isEmpty()) {
        return fallback;
    }
    bool ok = false;
    // Plain digits are tried first because a double would lose precision: "9007199254740993" comes
    // back exactly here, but as a double it would end in 992.
    const qint64 value = t.toLongLong(&ok);
    if (ok) {
        return value;
    }
    // "15.0" is the integer 15; "1.5" and "abc" are not integers.
    const double real = t.toDouble(&ok);
    // Up to this bound a double holds every integer exactly, and the cast to qint64 cannot
    // overflow. "1e3" passes and gives 1000.
    constexpr double kLimit = 9007199254740992.0; // 2^53
    if (ok && std::isfinite(real) && std::trunc(real) == real && std::fabs(real) <= kLimit) {
        return static_cast<qint64>(real);
    }
    return fallback;
}

QString Settings::secret(const QString& key)
{
    return textOf(state().credentials.value(key));
}

QString Settings::printTemplate(const QString& kind)
{
    return textOf(state().templates.value(kind));
}
