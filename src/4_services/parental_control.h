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
