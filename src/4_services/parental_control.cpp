/*
 * Implements the PIN lock's decisions and the PIN dialog's entry. ParentalControl keeps no state:
 * each call reads the logged-in account through LocaleApi and the switch and PIN through Settings.
 * The ...For variants take the account explicitly, so PinEntry works on the account it was started
 * with. PinEntry collects digits, submits itself at the fourth, and in set mode holds the first
 * entry until the confirmation arrives.
 */
#include "4_services/parental_control.h"

#include "2_data/store/locale_api.h"
#include "2_data/store/settings.h"

#include <array>

ParentalControl *ParentalControl::instance()
{
    static auto *control = new ParentalControl;
    return control;
}

ParentalControl *ParentalControl::create(QQmlEngine *, QJSEngine *)
{
    // CppOwnership keeps the QML engine from deleting the shared instance during garbage
    // collection.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

bool ParentalControl::isRestrictedName(const QString &name)
{
    // "xx " keeps its blank so that names merely ending in "xx" stay open.
    static const std::array<QString, 6> words{
        QStringLiteral("adult"), QStringLiteral("porn"), QStringLiteral("xxx"),
        QStringLiteral("18+"),   QStringLiteral("sex"),  QStringLiteral("xx "),
    };
    if (name.isEmpty())
        return false;
    // Matching is by substring on the lower-cased name, so "Sexy Hits" and even "Essex News" count
    // as restricted.
    const QString lower = name.toLower();
    for (const QString &word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

QString ParentalControl::currentAccountId()
{
    const std::optional<UserModel> user = LocaleApi::currentUser();
    return user ? user->id() : QString();
}

ParentalControl::Access ParentalControl::access(const QString &name)
{
    if (!isRestrictedName(name))
        return Access::Open;
    const QString account = currentAccountId();
    if (account.isEmpty())
        return Access::NoAccount;
    // With an account and the switch off, a restricted name opens.
    return isLocked(account, name) ? Access::NeedsPin : Access::Open;
}

bool ParentalControl::isLocked(const QString &accountId, const QString &name)
{
    return isRestrictedName(name) && Settings::instance()->parentalControlEnabled(accountId);
}

QString ParentalControl::verifyPin(const QString &entered)
{
    const QString account = currentAccountId();
    return account.isEmpty() ? noAccount : verifyPinFor(account, entered);
}

QString ParentalControl::verifyPinFor(const QString &accountId, const QString &entered)
{
    return Settings::instance()->checkParentalPin(accountId, entered) ? QString() : incorrectPin;
}

QString ParentalControl::setPin(const QString &first, const QString &confirmation)
{
    const QString account = currentAccountId();
    return account.isEmpty() ? noAccount : setPinFor(account, first, confirmation);
}

QString ParentalControl::setPinFor(const QString &accountId, const QString &first,
                                   const QString &confirmation)
{
    // Order matters: an invalid first entry reports the digit rule even when the confirmation also
    // differs.
    if (!Settings::isValidPin(first))
        return notFourDigits;
    if (confirmation != first)
        return pinsDoNotMatch;
    // Settings refuses what is not four digits; checked above, so this cannot fail here.
    Settings::instance()->setParentalPin(accountId, first);
    return {};
}

PinEntry::PinEntry(QObject *parent)
    : QObject(parent)
{
}

QString PinEntry::title() const
{
    if (m_mode == Mode::Verify)
        return QStringLiteral("Enter PIN");
    return m_first.isEmpty() ? QStringLiteral("Enter New PIN") : QStringLiteral("Confirm New PIN");
}

void PinEntry::start(const QString &accountId, Mode mode)
{
    m_accountId = accountId;
    m_mode = mode;
    m_first.clear();
    m_entered.clear();
    Q_EMIT modeChanged();
    Q_EMIT titleChanged();
    Q_EMIT lengthChanged();
}

void PinEntry::typeDigit(int digit)
{
    // Out-of-range digits and any digit past the fourth are dropped, so submit() runs once per
    // full entry.
    if (digit < 0 || digit > 9 || m_entered.size() >= pinDigits)
        return;
    m_entered.append(QChar(u'0' + digit));
    Q_EMIT lengthChanged();
    if (m_entered.size() == pinDigits)
        submit();
}

void PinEntry::backspace()
{
    if (m_entered.isEmpty())
        return;
    m_entered.chop(1);
    Q_EMIT lengthChanged();
}

void PinEntry::clearEntry()
{
    m_entered.clear();
    Q_EMIT lengthChanged();
}

void PinEntry::submit()
{
    // Copied first because clearEntry() empties m_entered before the result is signalled.
    const QString entered = m_entered;
    if (m_mode == Mode::Verify) {
        const QString error = ParentalControl::verifyPinFor(m_accountId, entered);
        // Cleared before the signal, so handlers see an empty entry and can start over.
        clearEntry();
        if (error.isEmpty())
            Q_EMIT verified();
        else
            Q_EMIT failed(error);
        return;
    }
    if (m_first.isEmpty()) {
        // The first set-mode entry is only stored; the title turns to the confirmation prompt.
        m_first = entered;
        clearEntry();
        Q_EMIT titleChanged();
        return;
    }
    const QString error = ParentalControl::setPinFor(m_accountId, m_first, entered);
    // Both entries are discarded either way, so after a failure the next four digits are a new
    // first entry.
    m_first.clear();
    clearEntry();
    if (error.isEmpty()) {
        Q_EMIT pinUpdated();
    } else {
        // Start over from the first entry.
        Q_EMIT titleChanged();
        Q_EMIT failed(error);
    }
}
