#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The decisions behind the PIN lock: which names are restricted, whether one is locked for the
// current account, and whether a typed PIN is right. Holds nothing: the PIN and the switch are
// read through Settings at each call, so a change made anywhere applies at once. Thread: UI.
//
// QML: `ParentalControl.access(category.name) === ParentalControl.NeedsPin`,
//      `ParentalControl.verifyPin(entered)` ("" when right, else the text to show).
class ParentalControl : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // What opening a name means for the current account.
    enum class Access {
        Open,      // not restricted, or the lock is off
        NeedsPin,  // restricted and the lock is on: ask before opening
        NoAccount, // restricted and nobody is logged in: neither ask nor open
    };
    Q_ENUM(Access)

    // The texts the dialog shows; an empty result means success.
    static inline const QString incorrectPin = QStringLiteral("Incorrect PIN");
    static inline const QString pinsDoNotMatch = QStringLiteral("PINs do not match");
    static inline const QString notFourDigits = QStringLiteral("PIN must be 4 digits");
    static inline const QString noAccount = QStringLiteral("No account logged in");

    static ParentalControl *instance();
    static ParentalControl *create(QQmlEngine *, QJSEngine *);

    // Present and, lower-cased, containing a word that marks adult content.
    Q_INVOKABLE static bool isRestrictedName(const QString &name);

    // The logged-in account's id; empty when nobody is logged in.
    Q_INVOKABLE static QString currentAccountId();

    Q_INVOKABLE static Access access(const QString &name);
    // Only restricted names under an enabled (or never set) switch are locked.
    Q_INVOKABLE static bool isLocked(const QString &accountId, const QString &name);

    // "" when `entered` is the account's PIN (the default while none is stored), else the
    // error text. Without an account nothing unlocks.
    Q_INVOKABLE static QString verifyPin(const QString &entered);
    Q_INVOKABLE static QString verifyPinFor(const QString &accountId, const QString &entered);

    // The set mode's end: the new PIN typed twice. Writes it and returns "" when both are the
    // same four digits; otherwise writes nothing and returns the error text.
    Q_INVOKABLE static QString setPin(const QString &first, const QString &confirmation);
    Q_INVOKABLE static QString setPinFor(const QString &accountId, const QString &first,
                                         const QString &confirmation);

private:
    ParentalControl() = default;
};

// The PIN dialog's entry: the digits typed so far (never handed out, only their count), the set
// mode's first entry, and the title. Submits by itself at the fourth digit and reports the
// outcome; the entry is already cleared when a signal arrives. Thread: UI.
//
// QML: `PinEntry { id: entry }`, `entry.start(accountId, PinEntry.Verify)`, `entry.typeDigit(7)`.
class PinEntry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
    Q_PROPERTY(int pinLength READ pinLength CONSTANT)
public:
    enum class Mode { Verify, Set };
    Q_ENUM(Mode)
    static constexpr int pinDigits = 4;

    explicit PinEntry(QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // "Enter PIN"; in set mode "Enter New PIN", then "Confirm New PIN".
    QString title() const;
    int length() const { return int(m_entered.size()); }
    int pinLength() const { return pinDigits; }

    // A fresh entry for the account in the mode.
    Q_INVOKABLE void start(const QString &accountId, PinEntry::Mode mode);
    // 0 to 9; ignored once four are typed (the fourth has submitted already).
    Q_INVOKABLE void typeDigit(int digit);
    Q_INVOKABLE void backspace();

Q_SIGNALS:
    void modeChanged();
    void titleChanged();
    void lengthChanged();
    // Verify mode: the right PIN.
    void verified();
    // Set mode: the new PIN, typed twice alike, is stored.
    void pinUpdated();
    // The text to show: a wrong PIN, or a confirmation that differs (back to the first entry).
    void failed(const QString &message);

private:
    void submit();
    void clearEntry();

    QString m_accountId;
    Mode m_mode{Mode::Verify};
    QString m_first;
    QString m_entered;
};
