#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QCoro/QCoroTask>

// Every user setting, typed: the keys of the "settings" container and the two first-run keys
// of the default container. The raw key texts live only in settings.cpp.
//
// Getters read the store at every call and cache nothing, so a value written by anyone is seen
// at once. Enumerations are stored by the text of their value's name; a stored value that is
// absent, not text or not one of the names reads as the enumeration's first value, its default.
// Setters change the store in memory at once (the flush follows; await `flushed()` to know it
// is on disk) and announce a change of the value they write.
//
// QML: `Settings.playerMode === Settings.Ask`, `Settings.firstLoginShown(accountId)`.
class Settings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Enumerators in stored order, each the index of its name in settings.cpp; 0 is the default.
    enum class StreamFormat { Default, Ts, M3u8 };   // "default", "ts", "m3u8"
    Q_ENUM(StreamFormat)
    enum class PlayerMode { BuiltIn, External, Ask }; // "builtin", "external", "ask"
    Q_ENUM(PlayerMode)
    enum class TimeFormat { H24, H12 };               // "h24", "h12"
    Q_ENUM(TimeFormat)
    enum class DateFormat { MmmDY, Ddmmyyyy, Yyyymmdd }; // "mmmDY", "ddmmyyyy", "yyyymmdd"
    Q_ENUM(DateFormat)
    enum class TimezoneMode { Auto, Manual };         // "auto", "manual"
    Q_ENUM(TimezoneMode)

    // The one instance: the store it reads is process-wide too.
    static Settings *instance();
    static Settings *create(QQmlEngine *, QJSEngine *);

    // The stored text of an enumerator, and the enumerator a text names (unknown → default).
    template<typename E>
    static QString nameOf(E value);
    template<typename E>
    static E valueOf(const QString &name);

    Q_PROPERTY(StreamFormat streamFormat READ streamFormat WRITE setStreamFormat NOTIFY streamFormatChanged)
    StreamFormat streamFormat() const;
    void setStreamFormat(StreamFormat format);
    Q_PROPERTY(PlayerMode playerMode READ playerMode WRITE setPlayerMode NOTIFY playerModeChanged)
    PlayerMode playerMode() const;
    void setPlayerMode(PlayerMode mode);
    Q_PROPERTY(TimeFormat timeFormat READ timeFormat WRITE setTimeFormat NOTIFY timeFormatChanged)
    TimeFormat timeFormat() const;
    void setTimeFormat(TimeFormat format);
    Q_PROPERTY(DateFormat dateFormat READ dateFormat WRITE setDateFormat NOTIFY dateFormatChanged)
    DateFormat dateFormat() const;
    void setDateFormat(DateFormat format);
    Q_PROPERTY(TimezoneMode timezoneMode READ timezoneMode WRITE setTimezoneMode NOTIFY timezoneModeChanged)
    TimezoneMode timezoneMode() const;
    void setTimezoneMode(TimezoneMode mode);

    // Time-zone table ids; empty when nothing (or no text) is stored.
    Q_PROPERTY(QString timezoneId READ timezoneId WRITE setTimezoneId NOTIFY timezoneIdChanged)
    QString timezoneId() const;
    void setTimezoneId(const QString &id);
    Q_PROPERTY(QString autoDetectedTimezone READ autoDetectedTimezone WRITE setAutoDetectedTimezone
                   NOTIFY autoDetectedTimezoneChanged)
    QString autoDetectedTimezone() const;
    void setAutoDetectedTimezone(const QString &id);

    // Only a stored boolean true counts as accepted.
    Q_PROPERTY(bool disclaimerAccepted READ disclaimerAccepted NOTIFY disclaimerAcceptedChanged)
    bool disclaimerAccepted() const;
    Q_INVOKABLE void acceptDisclaimer();
    // "mobile" or "tv" as stored; empty when absent or not text.
    Q_PROPERTY(QString deviceType READ deviceType NOTIFY deviceTypeChanged)
    QString deviceType() const;
    // The start-up routing asks for presence only: any stored value but null counts.
    Q_PROPERTY(bool deviceTypeChosen READ deviceTypeChosen NOTIFY deviceTypeChanged)
    bool deviceTypeChosen() const;
    // Stores "mobile" or "tv"; any other value is refused (false) and nothing is written.
    Q_INVOKABLE bool setDeviceType(const QString &type);

    // Per account (UserModel id). The PIN is stored only as a salted slow hash
    // ("pbkdf2-sha256$<iterations>$<salt>$<hash>", Base64), never as its digits, and is never
    // handed out: callers ask whether a typed PIN is right. A plain four-digit value left by an
    // older version still counts and is replaced by its hash at its next successful check.
    // Nothing stored, or a value that is neither, gives the build's default PIN, which is never
    // written (the home screen's first-login notice shows it).
    Q_PROPERTY(QString defaultParentalPin READ defaultParentalPin CONSTANT)
    QString defaultParentalPin() const;
    // Four ASCII digits: the only PINs the keypad can type.
    static bool isValidPin(const QString &pin);
    // Whether `entered` is the account's PIN. Slow by design (tens of milliseconds).
    Q_INVOKABLE bool checkParentalPin(const QString &accountId, const QString &entered);
    // Refuses (false) anything but four digits, so no account can be locked behind a PIN the
    // keypad cannot type. Writes a fresh salt each time.
    Q_INVOKABLE bool setParentalPin(const QString &accountId, const QString &pin);
    // True unless a boolean false is stored.
    Q_INVOKABLE bool parentalControlEnabled(const QString &accountId) const;
    Q_INVOKABLE void setParentalControlEnabled(const QString &accountId, bool enabled);
    // Only a stored boolean true counts as shown; it is only ever written as true.
    Q_INVOKABLE bool firstLoginShown(const QString &accountId) const;
    Q_INVOKABLE void markFirstLoginShown(const QString &accountId);

    // Finishes when every setting written so far is on disk.
    QCoro::Task<> flushed() const;

Q_SIGNALS:
    void streamFormatChanged();
    void playerModeChanged();
    void timeFormatChanged();
    void dateFormatChanged();
    void timezoneModeChanged();
    void timezoneIdChanged();
    void autoDetectedTimezoneChanged();
    void disclaimerAcceptedChanged();
    void deviceTypeChanged();
    void parentalPinChanged(const QString &accountId);
    void parentalControlEnabledChanged(const QString &accountId);
    void firstLoginShownChanged(const QString &accountId);

private:
    Settings() = default;

    template<typename E>
    E readEnum(const QString &key) const;
    template<typename E>
    void writeEnum(const QString &key, E value, void (Settings::*changed)());
    void writeText(const QString &key, const QString &value, void (Settings::*changed)());
};
