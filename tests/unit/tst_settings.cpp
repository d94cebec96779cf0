/*
 * Tests that the Settings singleton and the key-value store beneath it agree: each property leaves
 * one exact value under its key, reads it back after the store restarts, and turns stored values
 * of the wrong type, case or shape into the default without writing anything back. Per-account
 * readers use keys made of a prefix plus the account id, and the PIN tests check the salted-hash
 * format and the single rehash of a plain PIN. Every test runs on a new TestEnvironment built in
 * init and dropped in cleanup. onDisk waits for Settings to flush before it opens the file, so the
 * file shows the writes just made. The last test loads a QML component and checks that QML reads
 * and writes the same singleton.
 */
#include "common/test_env.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "2_data/store/settings.h"
#include "4_services/external_player_service.h"
#include "build_config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Container for Settings' own keys; the disclaimer and device type live in
// KeyValueStore::defaultContainer instead, and firstRunKeys expects this one to stay empty.
const QString settingsContainer = QStringLiteral("settings");
// Two account ids; a per-account key is a prefix with the id appended, e.g. "parental_pin_" +
// alice, so the two accounts must never share a key.
const QString alice = QStringLiteral("alice@panel.example");
const QString bob = QStringLiteral("bob@panel.example");

// The container's file as it is on disk now.
QJsonObject onDisk(const QString &container)
{
    // Without this wait the file could still hold the values from before the last write, and the
    // comparisons below would see stale data.
    QCoro::waitFor(Settings::instance()->flushed());
    QFile file(KeyValueStore::container(container)->filePath());
    // A missing or unopenable file reads as an empty object; firstRunKeys uses that to show that
    // nothing reached the settings container.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Looks up a Settings property by name; for an unknown name indexOfProperty gives -1 and the
// result is an invalid QMetaProperty, which is why roundTrip checks isValid before it writes.
QMetaProperty metaProperty(const char *name)
{
    const QMetaObject *meta = Settings::instance()->metaObject();
    return meta->property(meta->indexOfProperty(name));
}

// A property, or one of the per-account readers for alice.
QVariant readSetting(const QString &name)
{
    Settings *settings = Settings::instance();
    // Three names are per-account readers rather than properties, so storedValues can give them
    // rows of the same shape. "defaultPinUnlocks" is true when the build's default PIN opens
    // alice's lock, meaning no usable PIN is stored for her.
    if (name == u"defaultPinUnlocks")
        return settings->checkParentalPin(alice, settings->defaultParentalPin());
    if (name == u"parentalControlEnabled")
        return settings->parentalControlEnabled(alice);
    if (name == u"firstLoginShown")
        return settings->firstLoginShown(alice);
    // Every other name must be a Q_PROPERTY of Settings; property lookup takes a const char*,
    // hence the Latin-1 conversion.
    return metaProperty(name.toLatin1().constData()).read(settings);
}

// A QSignalSpy is a list of argument lists, so returning it as a plain QList lets QCOMPARE match
// it against a brace-initialised literal.
QList<QVariantList> emitted(const QSignalSpy &spy)
{
    return spy;
}

// Wraps an enum in a QVariant of the enum's own type, so it compares equal to what
// QMetaProperty::read returns for an enum property.
template<typename E>
QVariant v(E value)
{
    return QVariant::fromValue(value);
}

} // namespace

// QtTest cases for Settings; each slot is a test function, and every _data slot supplies the rows
// for the slot of the same name.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void storedValues_data();
    void storedValues();
    void perAccountKeysNeverMix();
    void pinIsStoredAsSaltedHash();
    void plainPinIsRewrittenHashed();
    void firstRunKeys();
    void qmlSeesTheSameSettings();

private:
    // Replaced in init and reset in cleanup, so stored values and container files never carry over
    // from one test to the next.
    std::unique_ptr<TestEnvironment> m_env;
};

void TestSettings::init()
{
    // Runs before every test function; the tests call KeyValueStore::container directly and expect
    // the containers opened here.
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
}

void TestSettings::cleanup()
{
    m_env.reset();
}

// In every row "from" differs from "to", so the write to "to" is a real change and must emit the
// notify signal exactly once.
void TestSettings::roundTrip_data()
{
    using S = Settings;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // the exact text in settings.gs

    // Enum values are stored as lower-case words, e.g. PlayerMode::BuiltIn as "builtin";
    // DateFormat::MmmDY keeps its mixed case as "mmmDY".
    QTest::newRow("stream format default") << "streamFormat" << v(S::StreamFormat::Ts) << v(S::StreamFormat::Default)
                                           << "stream_format" << "default";
    QTest::newRow("stream format ts") << "streamFormat" << v(S::StreamFormat::Default) << v(S::StreamFormat::Ts)
                                      << "stream_format" << "ts";
    QTest::newRow("stream format m3u8") << "streamFormat" << v(S::StreamFormat::Ts) << v(S::StreamFormat::M3u8)
                                        << "stream_format" << "m3u8";
    QTest::newRow("player builtin") << "playerMode" << v(S::PlayerMode::Ask) << v(S::PlayerMode::BuiltIn)
                                    << "player_mode" << "builtin";
    QTest::newRow("player external") << "playerMode" << v(S::PlayerMode::BuiltIn) << v(S::PlayerMode::External)
                                     << "player_mode" << "external";
    QTest::newRow("player ask") << "playerMode" << v(S::PlayerMode::External) << v(S::PlayerMode::Ask)
                                << "player_mode" << "ask";
    QTest::newRow("time h24") << "timeFormat" << v(S::TimeFormat::H12) << v(S::TimeFormat::H24) << "time_format"
                              << "h24";
    QTest::newRow("time h12") << "timeFormat" << v(S::TimeFormat::H24) << v(S::TimeFormat::H12) << "time_format"
                              << "h12";
    QTest::newRow("date mmmDY") << "dateFormat" << v(S::DateFormat::Yyyymmdd) << v(S::DateFormat::MmmDY)
                                << "date_format" << "mmmDY";
    QTest::newRow("date ddmmyyyy") << "dateFormat" << v(S::DateFormat::MmmDY) << v(S::DateFormat::Ddmmyyyy)
                                   << "date_format" << "ddmmyyyy";
    QTest::newRow("date yyyymmdd") << "dateFormat" << v(S::DateFormat::Ddmmyyyy) << v(S::DateFormat::Yyyymmdd)
                                   << "date_format" << "yyyymmdd";
    QTest::newRow("timezone auto") << "timezoneMode" << v(S::TimezoneMode::Manual) << v(S::TimezoneMode::Auto)
                                   << "timezone_mode" << "auto";
    QTest::newRow("timezone manual") << "timezoneMode" << v(S::TimezoneMode::Auto) << v(S::TimezoneMode::Manual)
                                     << "timezone_mode" << "manual";
    // Timezone ids are plain strings, stored as they are given.
    QTest::newRow("timezone id") << "timezoneId" << QVariant(QStringLiteral("utc"))
                                 << QVariant(QStringLiteral("asia_kolkata")) << "timezone_id" << "asia_kolkata";
    QTest::newRow("detected timezone") << "autoDetectedTimezone" << QVariant(QStringLiteral("utc"))
                                       << QVariant(QStringLiteral("europe_paris")) << "auto_detected_timezone"
                                       << "europe_paris";
}

void TestSettings::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Settings *settings = Settings::instance();
    // Properties are reached through the meta-object, so one test body covers every row; each
    // property must have a notify signal for the spy below.
    const QMetaProperty prop = metaProperty(name.toLatin1().constData());
    QVERIFY(prop.isValid() && prop.hasNotifySignal());

    QVERIFY(prop.write(settings, from));
    // The spy is created after the write of "from", so it counts only the change to "to" and the
    // repeat that follows.
    QSignalSpy changed(settings, prop.notifySignal());
    QVERIFY(prop.write(settings, to));
    QCOMPARE(changed.size(), 1);
    QVERIFY(prop.write(settings, to)); // the same value again is no change
    QCOMPARE(changed.size(), 1);
    QCOMPARE(prop.read(settings), to);

    // The exact stored text is checked first; reading again after restartStore then checks the
    // value comes back once the store has been reopened.
    QCOMPARE(onDisk(settingsContainer).value(key), QJsonValue(stored));
    TestEnvironment::restartStore();
    QCOMPARE(prop.read(settings), to);
}

void TestSettings::storedValues_data()
{
    using S = Settings;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored"); // Undefined: nothing stored
    QTest::addColumn<QVariant>("expected");

    // An undefined QJsonValue marks a row whose key is never written, unlike QJsonValue(), which
    // stores a JSON null.
    const QJsonValue absent(QJsonValue::Undefined);
    const QString s = settingsContainer;
    const QString aPin = QStringLiteral("parental_pin_") + alice;
    const QString aEnabled = QStringLiteral("parental_control_enabled_") + alice;
    const QString aShown = QStringLiteral("first_login_shown_") + alice;

    // Reading accepts only the exact stored words: "TS" falls back to the default even though "ts"
    // means Ts. A number, an unknown word or a null does the same. Each property has its own
    // default: Default, BuiltIn, H24, MmmDY, Auto and an empty zone id.
    QTest::newRow("format absent") << "streamFormat" << s << "stream_format" << absent << v(S::StreamFormat::Default);
    QTest::newRow("format mkv") << "streamFormat" << s << "stream_format" << QJsonValue("mkv")
                                << v(S::StreamFormat::Default);
    QTest::newRow("format TS") << "streamFormat" << s << "stream_format" << QJsonValue("TS")
                               << v(S::StreamFormat::Default);
    QTest::newRow("format number") << "streamFormat" << s << "stream_format" << QJsonValue(1)
                                   << v(S::StreamFormat::Default);
    QTest::newRow("format m3u8") << "streamFormat" << s << "stream_format" << QJsonValue("m3u8")
                                 << v(S::StreamFormat::M3u8);
    QTest::newRow("player vlc") << "playerMode" << s << "player_mode" << QJsonValue("vlc") << v(S::PlayerMode::BuiltIn);
    QTest::newRow("player null") << "playerMode" << s << "player_mode" << QJsonValue() << v(S::PlayerMode::BuiltIn);
    QTest::newRow("player ask") << "playerMode" << s << "player_mode" << QJsonValue("ask") << v(S::PlayerMode::Ask);
    QTest::newRow("time 12") << "timeFormat" << s << "time_format" << QJsonValue(12) << v(S::TimeFormat::H24);
    QTest::newRow("time H12") << "timeFormat" << s << "time_format" << QJsonValue("H12") << v(S::TimeFormat::H24);
    QTest::newRow("time h12") << "timeFormat" << s << "time_format" << QJsonValue("h12") << v(S::TimeFormat::H12);
    QTest::newRow("date MMMDY") << "dateFormat" << s << "date_format" << QJsonValue("MMMDY")
                                << v(S::DateFormat::MmmDY);
    QTest::newRow("date absent") << "dateFormat" << s << "date_format" << absent << v(S::DateFormat::MmmDY);
    QTest::newRow("mode Manual") << "timezoneMode" << s << "timezone_mode" << QJsonValue("Manual")
                                 << v(S::TimezoneMode::Auto);
    QTest::newRow("mode true") << "timezoneMode" << s << "timezone_mode" << QJsonValue(true)
                               << v(S::TimezoneMode::Auto);
    QTest::newRow("zone number") << "timezoneId" << s << "timezone_id" << QJsonValue(5) << QVariant(QString());
    QTest::newRow("zone absent") << "timezoneId" << s << "timezone_id" << absent << QVariant(QString());
    QTest::newRow("detected zone") << "autoDetectedTimezone" << s << "auto_detected_timezone"
                                   << QJsonValue("asia_tokyo") << QVariant(QStringLiteral("asia_tokyo"));

    // An unreadable PIN counts as none: the default applies (it is never written).
    QTest::newRow("pin absent") << "defaultPinUnlocks" << s << aPin << absent << QVariant(true);
    // A number, five digits, a hash with too few fields, a hash with bad base64 and a hash with
    // another algorithm tag all count as no PIN, so the default PIN opens the lock.
    QTest::newRow("pin number") << "defaultPinUnlocks" << s << aPin << QJsonValue(1234) << QVariant(true);
    QTest::newRow("pin five digits") << "defaultPinUnlocks" << s << aPin << QJsonValue("12345") << QVariant(true);
    QTest::newRow("pin hash cut short") << "defaultPinUnlocks" << s << aPin
                                        << QJsonValue("pbkdf2-sha256$10000$c2FsdA==") << QVariant(true);
    QTest::newRow("pin hash bad base64") << "defaultPinUnlocks" << s << aPin
                                         << QJsonValue("pbkdf2-sha256$10000$c2FsdA==$!!!!") << QVariant(true);
    QTest::newRow("pin hash other tag") << "defaultPinUnlocks" << s << aPin
                                        << QJsonValue("md5$1$c2FsdA==$c2FsdA==") << QVariant(true);
    // A plain PIN left by an older version still counts (the wrong PIN leaves it as it is).
    QTest::newRow("pin plain") << "defaultPinUnlocks" << s << aPin << QJsonValue("0420") << QVariant(false);
    // The booleans accept only JSON booleans: the text "false" leaves the lock at its default
    // true, and neither "true" nor 1 marks the first login as shown.
    QTest::newRow("lock absent") << "parentalControlEnabled" << s << aEnabled << absent << QVariant(true);
    QTest::newRow("lock text false") << "parentalControlEnabled" << s << aEnabled << QJsonValue("false")
                                     << QVariant(true);
    QTest::newRow("lock false") << "parentalControlEnabled" << s << aEnabled << QJsonValue(false) << QVariant(false);
    QTest::newRow("shown absent") << "firstLoginShown" << s << aShown << absent << QVariant(false);
    QTest::newRow("shown text true") << "firstLoginShown" << s << aShown << QJsonValue("true") << QVariant(false);
    QTest::newRow("shown 1") << "firstLoginShown" << s << aShown << QJsonValue(1) << QVariant(false);
    QTest::newRow("shown true") << "firstLoginShown" << s << aShown << QJsonValue(true) << QVariant(true);

    // The disclaimer and device type are read from the default container, not from the settings
    // container.
    const QString d = KeyValueStore::defaultContainer;
    QTest::newRow("disclaimer absent") << "disclaimerAccepted" << d << "disclaimer_accepted" << absent
                                       << QVariant(false);
    QTest::newRow("disclaimer text") << "disclaimerAccepted" << d << "disclaimer_accepted" << QJsonValue("true")
                                     << QVariant(false);
    QTest::newRow("disclaimer true") << "disclaimerAccepted" << d << "disclaimer_accepted" << QJsonValue(true)
                                     << QVariant(true);
    QTest::newRow("device absent") << "deviceTypeChosen" << d << "device_type" << absent << QVariant(false);
    QTest::newRow("device null") << "deviceTypeChosen" << d << "device_type" << QJsonValue() << QVariant(false);
    // Start-up routing asks for presence only.
    QTest::newRow("device number") << "deviceTypeChosen" << d << "device_type" << QJsonValue(3) << QVariant(true);
    // deviceType returns the stored string as it is.
    QTest::newRow("device tv") << "deviceType" << d << "device_type" << QJsonValue("tv")
                               << QVariant(QStringLiteral("tv"));
}

void TestSettings::storedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    StoreContainer *store = KeyValueStore::container(container);
    // Rows with an undefined value write nothing, so they test a key that was never there; the
    // write is awaited before the read.
    if (!stored.isUndefined())
        QCoro::waitFor(store->write(key, stored));

    QCOMPARE(readSetting(name), expected);
    // Reading never repairs or fills in a value: the default PIN in particular is never written.
    QCOMPARE(store->read(key), stored);
    // Nor does a reopened store read differently.
    TestEnvironment::restartStore();
    QCOMPARE(readSetting(name), expected);
}

// Writes three kinds of key for alice and only a PIN for bob, then checks the signals, the file
// contents and, after a restart, every per-account reader, including carol, who has nothing
// stored.
void TestSettings::perAccountKeysNeverMix()
{
    Settings *settings = Settings::instance();
    QSignalSpy pinChanged(settings, &Settings::parentalPinChanged);
    QSignalSpy lockChanged(settings, &Settings::parentalControlEnabledChanged);
    QSignalSpy shownChanged(settings, &Settings::firstLoginShownChanged);

    // setParentalPin returns false when it refuses a PIN, so QVERIFY holds only for the accepted
    // writes.
    QVERIFY(settings->setParentalPin(alice, QStringLiteral("2580")));
    settings->setParentalControlEnabled(alice, false);
    settings->markFirstLoginShown(alice);
    settings->markFirstLoginShown(alice); // already shown: no second announcement
    QVERIFY(settings->setParentalPin(bob, QStringLiteral("1111")));
    // Refused: the keypad types four digits only.
    QVERIFY(!settings->setParentalPin(bob, QStringLiteral("12a4")));
    QVERIFY(!settings->setParentalPin(bob, QStringLiteral("123")));

    // Each emission carries the account id. The lists show two PIN writes, one lock change and a
    // single first-login signal, although markFirstLoginShown was called twice.
    QCOMPARE(emitted(pinChanged), (QList<QVariantList>{{alice}, {bob}}));
    QCOMPARE(emitted(lockChanged), (QList<QVariantList>{{alice}}));
    QCOMPARE(emitted(shownChanged), (QList<QVariantList>{{alice}}));

    const QJsonObject file = onDisk(settingsContainer);
    QVERIFY(file.value(QStringLiteral("parental_pin_") + alice).toString().startsWith(u"pbkdf2-sha256$"));
    QVERIFY(file.value(QStringLiteral("parental_pin_") + bob).toString().startsWith(u"pbkdf2-sha256$"));
    QCOMPARE(file.value(QStringLiteral("parental_control_enabled_") + alice), QJsonValue(false));
    QCOMPARE(file.value(QStringLiteral("first_login_shown_") + alice), QJsonValue(true));
    // Four keys: alice's PIN, lock and first-login flag, and bob's PIN. The refused PINs and the
    // repeated mark added nothing.
    QCOMPARE(file.size(), 4); // nothing for bob but his PIN

    TestEnvironment::restartStore();
    QVERIFY(settings->checkParentalPin(alice, QStringLiteral("2580")));
    QVERIFY(!settings->checkParentalPin(alice, QStringLiteral("1111")));
    QVERIFY(settings->checkParentalPin(bob, QStringLiteral("1111")));
    // Once bob has a PIN of his own, the default no longer opens his lock; an account with no key
    // at all still gets the default.
    QVERIFY(!settings->checkParentalPin(bob, settings->defaultParentalPin()));
    QVERIFY(!settings->parentalControlEnabled(alice));
    QVERIFY(settings->parentalControlEnabled(bob));
    QVERIFY(settings->firstLoginShown(alice));
    QVERIFY(!settings->firstLoginShown(bob));
    QVERIFY(settings->checkParentalPin(QStringLiteral("carol@panel.example"), settings->defaultParentalPin()));
    QCOMPARE(settings->defaultParentalPin(), QString::fromLatin1(BuildConfig::defaultPin));
}

// Stored PINs take the form "tag$iterations$salt$hash". The test checks that the same PIN gives
// different salts across accounts and across writes, that the clear PIN is nowhere in the file,
// and that checking writes nothing.
void TestSettings::pinIsStoredAsSaltedHash()
{
    Settings *settings = Settings::instance();
    const QString carol = QStringLiteral("carol@panel.example");
    // The same PIN for two accounts, and twice for one: every write has a salt of its own.
    QVERIFY(settings->setParentalPin(alice, QStringLiteral("1234")));
    QVERIFY(settings->setParentalPin(bob, QStringLiteral("1234")));
    // alice's first stored value is kept so her second write of the same PIN can be compared with
    // it.
    const QString aliceFirst = onDisk(settingsContainer).value(QStringLiteral("parental_pin_") + alice).toString();
    QVERIFY(settings->setParentalPin(alice, QStringLiteral("1234")));

    const QJsonObject file = onDisk(settingsContainer);
    const QStringList a = file.value(QStringLiteral("parental_pin_") + alice).toString().split(u'$');
    const QStringList b = file.value(QStringLiteral("parental_pin_") + bob).toString().split(u'$');
    // Four fields: the tag "pbkdf2-sha256", at least 10000 iterations, a base64 salt, and a base64
    // derived key of 32 bytes.
    QCOMPARE(a.size(), 4);
    QCOMPARE(a.at(0), QStringLiteral("pbkdf2-sha256"));
    QVERIFY(a.at(1).toInt() >= 10000);
    QCOMPARE(QByteArray::fromBase64(a.at(3).toLatin1()).size(), 32);
    // The same "1234" for two accounts gives a different salt and a different hash; the next line
    // shows that rewriting alice's PIN gets a new salt too.
    QVERIFY(a.at(2) != b.at(2));
    QVERIFY(a.at(3) != b.at(3));
    QVERIFY(aliceFirst.split(u'$').at(2) != a.at(2));
    // Nowhere in the file in the clear.
    QFile raw(KeyValueStore::container(settingsContainer)->filePath());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("1234"));

    QVERIFY(settings->checkParentalPin(alice, QStringLiteral("1234")));
    QVERIFY(settings->checkParentalPin(bob, QStringLiteral("1234")));
    // Wrong inputs: near misses, too short, too long, empty, a trailing newline and digits from
    // another script; none of them may match.
    for (const char *wrong : {"1235", "0000", "4826", "123", "12345", "", "1234\n", "١٢٣٤"})
        QVERIFY2(!settings->checkParentalPin(alice, QString::fromUtf8(wrong)), wrong);
    // Checking writes nothing.
    QCOMPARE(onDisk(settingsContainer), file);
    // An account with nothing stored still has the default, and checking it stores nothing.
    QVERIFY(settings->checkParentalPin(carol, settings->defaultParentalPin()));
    QVERIFY(!onDisk(settingsContainer).contains(QStringLiteral("parental_pin_") + carol));
}

// Stores a clear "0420" as an older version would have, then checks that only a correct check
// replaces it with a hash, and that it does so without signalling a PIN change.
void TestSettings::plainPinIsRewrittenHashed()
{
    Settings *settings = Settings::instance();
    StoreContainer *store = KeyValueStore::container(settingsContainer);
    const QString key = QStringLiteral("parental_pin_") + alice;
    QCoro::waitFor(store->write(key, QStringLiteral("0420")));
    QSignalSpy pinChanged(settings, &Settings::parentalPinChanged);

    // A wrong PIN leaves the old value alone; the default does not apply while it is there.
    QVERIFY(!settings->checkParentalPin(alice, settings->defaultParentalPin()));
    QVERIFY(!settings->checkParentalPin(alice, QStringLiteral("0421")));
    QCOMPARE(onDisk(settingsContainer).value(key), QJsonValue("0420"));

    // The correct PIN both passes and triggers the rewrite. The two wrong checks above left the
    // value unchanged on disk.
    QVERIFY(settings->checkParentalPin(alice, QStringLiteral("0420")));
    const QString rewritten = onDisk(settingsContainer).value(key).toString();
    QVERIFY2(rewritten.startsWith(u"pbkdf2-sha256$"), qPrintable(rewritten));
    QVERIFY(!rewritten.contains(u"0420"));
    QVERIFY(pinChanged.isEmpty()); // the PIN itself is the same

    TestEnvironment::restartStore();
    QVERIFY(settings->checkParentalPin(alice, QStringLiteral("0420")));
    QVERIFY(!settings->checkParentalPin(alice, settings->defaultParentalPin()));
    QCOMPARE(onDisk(settingsContainer).value(key).toString(), rewritten); // hashed once, then left alone
}

// setDeviceType returns whether the value was accepted. Only accepted and changed values emit, so
// a repeated acceptDisclaimer and the refused "desktop" add nothing to the spies.
void TestSettings::firstRunKeys()
{
    Settings *settings = Settings::instance();
    QSignalSpy accepted(settings, &Settings::disclaimerAcceptedChanged);
    QSignalSpy device(settings, &Settings::deviceTypeChanged);

    // "desktop" is refused and stores nothing, so deviceTypeChosen, which asks only whether a
    // value is present, stays false.
    QVERIFY(!settings->setDeviceType(QStringLiteral("desktop")));
    QVERIFY(!settings->deviceTypeChosen());
    settings->acceptDisclaimer();
    settings->acceptDisclaimer();
    QVERIFY(settings->setDeviceType(QStringLiteral("mobile")));
    QVERIFY(settings->setDeviceType(QStringLiteral("tv")));
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(device.size(), 2);

    const QJsonObject file = onDisk(KeyValueStore::defaultContainer);
    QCOMPARE(file.value(QStringLiteral("disclaimer_accepted")), QJsonValue(true));
    QCOMPARE(file.value(QStringLiteral("device_type")), QJsonValue("tv"));
    // These keys are written only to the default container; the settings container's file stays
    // empty or absent.
    QVERIFY(onDisk(settingsContainer).isEmpty());
    TestEnvironment::restartStore();
    QVERIFY(settings->disclaimerAccepted());
    QCOMPARE(settings->deviceType(), QStringLiteral("tv"));
}

void TestSettings::qmlSeesTheSameSettings()
{
    QQmlEngine engine;
    // The import path comes from a build-time macro, so the QML module under test resolves without
    // being installed.
    engine.addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    // asks is a binding on Settings.playerMode, so it must update when C++ changes the mode.
    // chooseExternal writes the property from QML.
    component.setData(R"(
        import QtQml
        import Tessel.Core
        QtObject {
            property bool asks: Settings.playerMode === Settings.Ask
            property bool defaultUnlocks: Settings.checkParentalPin("alice@panel.example", Settings.defaultParentalPin)
            function chooseExternal() { Settings.playerMode = Settings.External }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));

    Settings *settings = Settings::instance();
    // No player mode is stored yet, so the default BuiltIn applies and asks starts false; the
    // default PIN opens alice's lock because she has no PIN.
    QCOMPARE(object->property("asks"), QVariant(false));
    QCOMPARE(object->property("defaultUnlocks"), QVariant(true));
    settings->setPlayerMode(Settings::PlayerMode::Ask);
    QCOMPARE(object->property("asks"), QVariant(true));

    // The service's string property follows the same setting, whoever writes it.
    QSignalSpy serviceChanged(ExternalPlayerService::instance(), &ExternalPlayerService::playerModeChanged);
    // One write from QML must reach the C++ value, ExternalPlayerService's string property with a
    // single change signal, the QML binding and the file on disk.
    QVERIFY(QMetaObject::invokeMethod(object.get(), "chooseExternal"));
    QCOMPARE(settings->playerMode(), Settings::PlayerMode::External);
    QCOMPARE(ExternalPlayerService::instance()->playerMode(), QStringLiteral("external"));
    QCOMPARE(serviceChanged.size(), 1);
    QCOMPARE(object->property("asks"), QVariant(false));
    QCOMPARE(onDisk(settingsContainer).value(QStringLiteral("player_mode")), QJsonValue("external"));
}

// A full application object rather than a GUI-less one, since this test needs a QQmlEngine and
// component; each private slot then runs once per data row.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
