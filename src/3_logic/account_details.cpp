/*
 * Turns AuthBloc's latest state into the display texts of the Account and My Profile rows.
 * setAuthBloc connects to the bloc's stateEmitted signal. update copies the account out of an
 * AuthSuccess state, clears it for any other state, then emits changed. Every getter reads that
 * copy through info, so being logged out and an account missing a field both give the row's
 * fallback text. The static rules take the moment as a parameter and parse epoch seconds through
 * epochInstant.
 */
#include "3_logic/account_details.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// A whole number of seconds since the epoch that a date can hold.
std::optional<QDateTime> epochInstant(const QString &text)
{
    // toLongLong fails on decimals, date texts and empty text, for example "1.5" or "", so all of
    // these give no instant.
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Beyond ±8.64e15 ms no date exists; the text is shown as it is.
    if (seconds > 8'640'000'000'000LL || seconds < -8'640'000'000'000LL)
        return std::nullopt;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QString localDate(const QDateTime &local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd"));
}

// Playlist addresses often carry the account's password; the screen is read over shoulders.
QString maskedAddress(const QString &address)
{
    // An address that QUrl cannot parse is returned as given, with nothing masked.
    QUrl url(address);
    if (!url.isValid())
        return address;
    const QString mask = QStringLiteral("***");
    if (!url.password().isEmpty())
        url.setPassword(mask);
    // Items are read in encoded form and the query is set back in StrictMode, so the other values
    // keep their percent-escapes.
    QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    bool masked = false;
    for (auto &item : items) {
        if (item.first.compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0
            || item.first.compare(QStringLiteral("pass"), Qt::CaseInsensitive) == 0) {
            item.second = mask;
            masked = true;
        }
    }
    // The query is rebuilt only when a password item was found; for example
    // "?username=a&password=b" becomes "?username=a&password=***".
    if (masked) {
        QUrlQuery query;
        query.setQueryItems(items);
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url.toString();
}

} // namespace

AccountDetails::AccountDetails(QObject *parent) : QObject(parent) {}

void AccountDetails::setAuthBloc(AuthBloc *bloc)
{
    // The same bloc again returns without reconnecting and without emitting changed.
    if (m_authBloc == bloc)
        return;
    // The old bloc's connection is dropped first, so its later states no longer overwrite the
    // account shown.
    disconnect(m_connection);
    m_authBloc = bloc;
    if (bloc)
        m_connection = connect(bloc, &StateHolderBase::stateEmitted, this, &AccountDetails::update);
    // Reads the new bloc's current state at once; a null bloc clears the account.
    update();
}

void AccountDetails::update()
{
    // Any state but AuthSuccess leaves no account, including AuthLoading during a profile switch,
    // so loggedIn stays false until success arrives.
    const AuthSuccess *success = m_authBloc ? m_authBloc->stateAs<AuthSuccess>() : nullptr;
    m_user = success ? std::optional<UserModel>(success->user) : std::nullopt;
    Q_EMIT changed();
}

OptString AccountDetails::info(OptString UserInfo::*field) const
{
    // Being logged out and having an account without userInfo both give nullopt, so each caller's
    // fallback applies.
    if (!m_user || !m_user->userInfo)
        return std::nullopt;
    return (*m_user->userInfo).*field;
}

QString AccountDetails::accountId() const
{
    return m_user ? m_user->id() : QString();
}

QString AccountDetails::username() const
{
    return info(&UserInfo::username).value_or(QStringLiteral("-"));
}

QString AccountDetails::status() const
{
    return info(&UserInfo::status).value_or(QStringLiteral("-"));
}

bool AccountDetails::statusActive() const
{
    return isActiveStatus(status());
}

QString AccountDetails::expiration() const
{
    // An absent expDate passes the text "Unlimited" into formatExpiration.
    return formatExpiration(info(&UserInfo::expDate).value_or(QStringLiteral("Unlimited")));
}

QString AccountDetails::activeConnections() const
{
    return info(&UserInfo::activeCons).value_or(QStringLiteral("0"));
}

QString AccountDetails::maxConnections() const
{
    return info(&UserInfo::maxConnections).value_or(QStringLiteral("1"));
}

QString AccountDetails::profileUsername() const
{
    return info(&UserInfo::username).value_or(QStringLiteral("Unknown"));
}

QString AccountDetails::server() const
{
    return m_user ? serverText(*m_user) : QString();
}

QString AccountDetails::expiryDate() const
{
    return expiryDateText(info(&UserInfo::expDate));
}

QString AccountDetails::remainingDays() const
{
    return remainingDaysText(info(&UserInfo::expDate), QDateTime::currentDateTime());
}

QString AccountDetails::trial() const
{
    // Only the exact text "1" gives "Yes"; an absent field compares unequal and gives "No".
    return info(&UserInfo::isTrial) == QStringLiteral("1") ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString AccountDetails::createdAt() const
{
    return createdAtText(info(&UserInfo::createdAt));
}

QString AccountDetails::expiryDateText(const OptString &expiry)
{
    // Checked here because an empty text would otherwise fail epochInstant and come back as an
    // empty date.
    if (!expiry || expiry->isEmpty())
        return QStringLiteral("Unlimited");
    const std::optional<QDateTime> instant = epochInstant(*expiry);
    return instant ? localDate(*instant) : *expiry;
}

QString AccountDetails::remainingDaysText(const OptString &expiry, const QDateTime &now)
{
    const std::optional<QDateTime> instant = expiry ? epochInstant(*expiry) : std::nullopt;
    // A non-numeric expiry also gives "Unlimited" here, while expiryDateText shows such a text as
    // it is.
    if (!instant)
        return QStringLiteral("Unlimited");
    // Whole days, truncated toward zero: an account that ended hours ago still has 0 days.
    const qint64 days = now.secsTo(*instant) / 86400;
    // For example, −3600 s gives −3600/86400 = 0, so "0 Days"; −90000 s gives −1, so "Expired";
    // 200000 s gives 2, so "2 Days".
    if (days < 0)
        return QStringLiteral("Expired");
    return QString::number(days) + QStringLiteral(" Days");
}

QString AccountDetails::createdAtText(const OptString &created)
{
    if (!created || created->isEmpty())
        return QStringLiteral("Unknown");
    const std::optional<QDateTime> instant = epochInstant(*created);
    return instant ? localDate(*instant) : *created;
}

QString AccountDetails::serverText(const UserModel &user)
{
    // The provider's url is shown unmasked; only the playlist address goes through maskedAddress.
    const OptString url = user.serverInfo ? user.serverInfo->url : OptString();
    if (url && !url->isEmpty())
        return *url;
    if (user.m3uUrl && !user.m3uUrl->isEmpty())
        return maskedAddress(*user.m3uUrl);
    return QStringLiteral("Unknown DNS");
}
