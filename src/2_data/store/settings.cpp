/*
 * Exposes the app's settings as a singleton, to QML too. They are stored in the "settings"
 * container, except the disclaimer flag and the device type, which live in the default container.
 * Enumerated settings are kept as names from per-enum tables, so an unknown or absent name reads
 * as the first one. Most setters write at once and emit their change signal only when the value
 * read before the write differs. Parental PINs are stored per account as salted PBKDF2 hashes, and
 * a clear-text PIN is rehashed on its first correct check.
 */
#include "2_data/store/settings.h"

#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "build_config.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

namespace {

// "settings" container.
const QString streamFormatKey = QStringLiteral("stream_format");
const QString playerModeKey = QStringLiteral("player_mode");
const QString timeFormatKey = QStringLiteral("time_format");
const QString dateFormatKey = QStringLiteral("date_format");
const QString timezoneModeKey = QStringLiteral("timezone_mode");
const QString timezoneIdKey = QStringLiteral("timezone_id");
const QString autoDetectedTimezoneKey = QStringLiteral("auto_detected_timezone");
// Followed directly by the account id.
const QString parentalPinPrefix = QStringLiteral("parental_pin_");
// Example: account "42" gives "parental_control_enabled_42".
const QString parentalControlEnabledPrefix = QStringLiteral("parental_control_enabled_");
const QString firstLoginShownPrefix = QStringLiteral("first_login_shown_");

// Default container: the splash screen reads these before anything else is set up.
const QString disclaimerAcceptedKey = QStringLiteral("disclaimer_accepted");
const QString deviceTypeKey = QStringLiteral("device_type");

// The stored names, indexed by enumerator.
constexpr std::array<const char *, 3> streamFormatNames{"default", "ts", "m3u8"};
constexpr std::array<const char *, 3> playerModeNames{"builtin", "external", "ask"};
constexpr std::array<const char *, 2> timeFormatNames{"h24", "h12"};
constexpr std::array<const char *, 3> dateFormatNames{"mmmDY", "ddmmyyyy", "yyyymmdd"};
constexpr std::array<const char *, 2> timezoneModeNames{"auto", "manual"};

// Overloads picked by enum type, so the templates below find the right table from E{} alone. Each
// table's order must match its enum's values, because nameOf and valueOf convert through the array
// index.
std::span<const char *const> namesOf(Settings::StreamFormat) { return streamFormatNames; }
std::span<const char *const> namesOf(Settings::PlayerMode) { return playerModeNames; }
std::span<const char *const> namesOf(Settings::TimeFormat) { return timeFormatNames; }
std::span<const char *const> namesOf(Settings::DateFormat) { return dateFormatNames; }
std::span<const char *const> namesOf(Settings::TimezoneMode) { return timezoneModeNames; }

const QStringList deviceTypes{QStringLiteral("mobile"), QStringLiteral("tv")};

QString textOrEmpty(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Equal contents, in a time that does not depend on where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Only a length mismatch ends the comparison early; otherwise every byte is visited and the
    // differences are ORed together.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A stored PIN: PBKDF2-HMAC-SHA256 of the digits with a random salt of its own. Four digits are
// few, so the iterations are what makes guessing from a copied store file slow.
struct PinHash
{
    static constexpr int iterations = 10000; // ~40 ms a check here; Qt's PBKDF2 is not fast
    static constexpr int saltBytes = 16;
    static constexpr int hashBytes = 32;
    static inline const QString tag = QStringLiteral("pbkdf2-sha256");

    int rounds{iterations};
    QByteArray salt;
    QByteArray hash;

    static QByteArray derive(const QString &pin, const QByteArray &salt, int rounds)
    {
        return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toLatin1(), salt, rounds,
                                                  hashBytes);
    }

    static PinHash of(const QString &pin)
    {
        QByteArray salt(saltBytes, Qt::Uninitialized);
        // Four 32-bit words fill the sixteen salt bytes from the system random generator.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), saltBytes / 4);
        return {iterations, salt, derive(pin, salt, iterations)};
    }

    // Only a well-formed value counts; the round count is bounded so that a damaged store
    // cannot stall a check.
    static std::optional<PinHash> parse(const QString &text)
    {
        // Expected form is "pbkdf2-sha256$<rounds>$<base64 salt>$<base64 hash>", for example with
        // rounds 10000. Base64 never contains '$', so the split is unambiguous. Rounds outside 1
        // to 100000, bad base64, an empty salt or a hash other than 32 bytes all reject.
        const QStringList parts = text.split(u'$');
        if (parts.size() != 4 || parts[0] != tag)
            return std::nullopt;
        bool ok = false;
        const int rounds = parts[1].toInt(&ok);
        if (!ok || rounds < 1 || rounds > 10 * iterations)
            return std::nullopt;
        const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != hashBytes)
            return std::nullopt;
        return PinHash{rounds, salt.decoded, hash.decoded};
    }

    QString text() const
    {
        return QStringLiteral("%1$%2$%3$%4")
            .arg(tag)
            .arg(rounds)
            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
    }

    // Rederives with the stored salt and rounds, so hashes written with another round count still
    // check.
    bool matches(const QString &pin) const { return sameBytes(derive(pin, salt, rounds), hash); }
};

} // namespace

Settings *Settings::instance()
{
    // Created once and never deleted, so the object outlives the QML engine.
    static Settings *settings = new Settings;
    return settings;
}

Settings *Settings::create(QQmlEngine *, QJSEngine *)
{
    // Without C++ ownership, the QML engine would delete the object returned by a singleton
    // factory.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

template<typename E>
QString Settings::nameOf(E value)
{
    const auto names = namesOf(value);
    const auto index = static_cast<std::size_t>(value);
    // A value past the end of the table gives an empty name.
    return index < names.size() ? QString::fromLatin1(names[index]) : QString();
}

template<typename E>
E Settings::valueOf(const QString &name)
{
    // Case matters: "H12" is not a name and reads as the default.
    const auto names = namesOf(E{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    // Unknown names, empty text included, read as E{}, the enumerator at index zero, e.g.
    // "default" for StreamFormat.
    return E{};
}

template<typename E>
E Settings::readEnum(const QString &key) const
{
    const QJsonValue stored = settingsLocale().read(key);
    // A stored value that is not a string also reads as the default.
    return stored.isString() ? valueOf<E>(stored.toString()) : E{};
}

template<typename E>
void Settings::writeEnum(const QString &key, E value, void (Settings::*changed)())
{
    // Read before the write, since write changes memory at once. The value is written even when
    // unchanged, which still triggers a flush.
    const E before = readEnum<E>(key);
    settingsLocale().write(key, nameOf(value));
    if (before != value)
        Q_EMIT(this->*changed)();
}

void Settings::writeText(const QString &key, const QString &value, void (Settings::*changed)())
{
    // A stored non-string counts as empty, so writing "" over it emits nothing.
    const QString before = textOrEmpty(settingsLocale().read(key));
    settingsLocale().write(key, value);
    if (before != value)
        Q_EMIT(this->*changed)();
}

// Explicit instantiations for the five enums, as the templates are defined only in this file.
template QString Settings::nameOf(StreamFormat);
template QString Settings::nameOf(PlayerMode);
template QString Settings::nameOf(TimeFormat);
template QString Settings::nameOf(DateFormat);
template QString Settings::nameOf(TimezoneMode);
template Settings::StreamFormat Settings::valueOf(const QString &);
template Settings::PlayerMode Settings::valueOf(const QString &);
template Settings::TimeFormat Settings::valueOf(const QString &);
template Settings::DateFormat Settings::valueOf(const QString &);
template Settings::TimezoneMode Settings::valueOf(const QString &);

Settings::StreamFormat Settings::streamFormat() const { return readEnum<StreamFormat>(streamFormatKey); }
void Settings::setStreamFormat(StreamFormat format)
{
    writeEnum(streamFormatKey, format, &Settings::streamFormatChanged);
}

Settings::PlayerMode Settings::playerMode() const { return readEnum<PlayerMode>(playerModeKey); }
void Settings::setPlayerMode(PlayerMode mode) { writeEnum(playerModeKey, mode, &Settings::playerModeChanged); }

Settings::TimeFormat Settings::timeFormat() const { return readEnum<TimeFormat>(timeFormatKey); }
void Settings::setTimeFormat(TimeFormat format) { writeEnum(timeFormatKey, format, &Settings::timeFormatChanged); }

Settings::DateFormat Settings::dateFormat() const { return readEnum<DateFormat>(dateFormatKey); }
void Settings::setDateFormat(DateFormat format) { writeEnum(dateFormatKey, format, &Settings::dateFormatChanged); }

Settings::TimezoneMode Settings::timezoneMode() const { return readEnum<TimezoneMode>(timezoneModeKey); }
void Settings::setTimezoneMode(TimezoneMode mode)
{
    writeEnum(timezoneModeKey, mode, &Settings::timezoneModeChanged);
}

QString Settings::timezoneId() const { return textOrEmpty(settingsLocale().read(timezoneIdKey)); }
void Settings::setTimezoneId(const QString &id) { writeText(timezoneIdKey, id, &Settings::timezoneIdChanged); }

QString Settings::autoDetectedTimezone() const { return textOrEmpty(settingsLocale().read(autoDetectedTimezoneKey)); }
void Settings::setAutoDetectedTimezone(const QString &id)
{
    writeText(autoDetectedTimezoneKey, id, &Settings::autoDetectedTimezoneChanged);
}

bool Settings::disclaimerAccepted() const
{
    const QJsonValue accepted = locale().read(disclaimerAcceptedKey);
    // Only a stored boolean true counts as accepted.
    return accepted.isBool() && accepted.toBool();
}

void Settings::acceptDisclaimer()
{
    const bool before = disclaimerAccepted();
    locale().write(disclaimerAcceptedKey, true);
    if (!before)
        Q_EMIT disclaimerAcceptedChanged();
}

QString Settings::deviceType() const { return textOrEmpty(locale().read(deviceTypeKey)); }

bool Settings::deviceTypeChosen() const
{
    const QJsonValue stored = locale().read(deviceTypeKey);
    // Any stored value but JSON null counts as a choice, even one that deviceType reads as empty.
    return !stored.isUndefined() && !stored.isNull();
}

bool Settings::setDeviceType(const QString &type)
{
    // Only "mobile" and "tv" are accepted; anything else is refused without a write.
    if (!deviceTypes.contains(type))
        return false;
    const QString before = deviceType();
    const bool chosenBefore = deviceTypeChosen();
    locale().write(deviceTypeKey, type);
    // Emits on a changed value or on the first stored choice.
    if (before != type || !chosenBefore)
        Q_EMIT deviceTypeChanged();
    return true;
}

QString Settings::defaultParentalPin() const { return QString::fromLatin1(BuildConfig::defaultPin); }

bool Settings::checkParentalPin(const QString &accountId, const QString &entered)
{
    // Entered text that is not four digits never matches, so no hashing is spent on it.
    if (!isValidPin(entered))
        return false;
    const QString key = parentalPinPrefix + accountId;
    const QString stored = textOrEmpty(settingsLocale().read(key));
    // Three cases, in order: a well-formed hash is checked; a four-digit clear value is compared
    // and then replaced by a hash; anything else, absent or damaged, falls back to the build's
    // default PIN.
    if (const std::optional<PinHash> hash = PinHash::parse(stored))
        return hash->matches(entered);
    if (isValidPin(stored)) {
        // Left in the clear by an older version: replace it now that the right PIN is known.
        if (!sameBytes(stored.toLatin1(), entered.toLatin1()))
            return false;
        // The write's task is dropped; the hash is in memory at once and flushes on its own.
        settingsLocale().write(key, PinHash::of(entered).text());
        return true;
    }
    return sameBytes(defaultParentalPin().toLatin1(), entered.toLatin1());
}

bool Settings::setParentalPin(const QString &accountId, const QString &pin)
{
    if (!Settings::isValidPin(pin))
        return false;
    // Each call draws a new salt, so setting the same PIN twice stores different text.
    settingsLocale().write(parentalPinPrefix + accountId, PinHash::of(pin).text());
    // Emitted on every successful set, whether or not the PIN changed.
    Q_EMIT parentalPinChanged(accountId);
    return true;
}

bool Settings::parentalControlEnabled(const QString &accountId) const
{
    const QJsonValue stored = settingsLocale().read(parentalControlEnabledPrefix + accountId);
    // Enabled unless a boolean false is stored: absent or non-boolean values count as on.
    return !stored.isBool() || stored.toBool();
}

void Settings::setParentalControlEnabled(const QString &accountId, bool enabled)
{
    const bool before = parentalControlEnabled(accountId);
    settingsLocale().write(parentalControlEnabledPrefix + accountId, enabled);
    if (before != enabled)
        Q_EMIT parentalControlEnabledChanged(accountId);
}

bool Settings::firstLoginShown(const QString &accountId) const
{
    const QJsonValue stored = settingsLocale().read(firstLoginShownPrefix + accountId);
    // Only a stored boolean true counts; an absent key means not yet shown.
    return stored.isBool() && stored.toBool();
}

void Settings::markFirstLoginShown(const QString &accountId)
{
    const bool before = firstLoginShown(accountId);
    settingsLocale().write(firstLoginShownPrefix + accountId, true);
    if (!before)
        Q_EMIT firstLoginShownChanged(accountId);
}

// Waits for the two containers Settings writes to; a failed flush of either throws from
// StoreContainer::flushed.
QCoro::Task<> Settings::flushed() const
{
    co_await settingsLocale().flushed();
    co_await locale().flushed();
}

bool Settings::isValidPin(const QString &pin)
{
    // Exactly four characters from '0' to '9': "12a4" and "123" both fail.
    if (pin.size() != 4)
        return false;
    for (const QChar c : pin) {
        // Only ASCII digits: the keypad types nothing else, and QChar::isDigit accepts other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
