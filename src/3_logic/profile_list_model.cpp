/*
 * Keeps a copy of the saved profiles and the current account. setProfiles replaces both with a
 * full reset, and data derives each row's name, subtitle and active flag when it is read.
 */
#include "3_logic/profile_list_model.h"

#include "2_data/store/locale_api.h"

ProfileListModel::ProfileListModel(QObject *parent) : QAbstractListModel(parent) {}

void ProfileListModel::setProfiles(QList<UserModel> profiles, std::optional<UserModel> current)
{
    // Every state of the login machine passes through here; most leave an empty list empty.
    if (profiles.isEmpty() && m_profiles.isEmpty()) {
        m_current = std::move(current);
        return;
    }
    beginResetModel();
    m_profiles = std::move(profiles);
    m_current = std::move(current);
    endResetModel();
    Q_EMIT countChanged();
}

std::optional<UserModel> ProfileListModel::account(int row) const
{
    if (row < 0 || row >= count())
        return std::nullopt;
    return m_profiles.at(row);
}

int ProfileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UserModel &user = m_profiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: {
        // A displayName that is present wins even when empty; otherwise the user name, and
        // "Playlist" when that is empty.
        if (user.displayName)
            return *user.displayName;
        const QString name = user.username();
        return name.isEmpty() ? QStringLiteral("Playlist") : name;
    }
    case SubtitleRole:
        // An M3U connection wins over any server URL; "Xtream Codes" is shown only when the URL is
        // missing or empty.
        if (user.connectionType == ConnectionType::m3u)
            return QStringLiteral("M3U Playlist");
        if (user.serverInfo && user.serverInfo->url && !user.serverInfo->url->isEmpty())
            return *user.serverInfo->url;
        return QStringLiteral("Xtream Codes");
    case ActiveRole:
        // False for every row while there is no current account.
        return m_current && LocaleApi::_isSameProfile(user, *m_current);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileListModel::roleNames() const
{
    return {{NameRole, "name"}, {SubtitleRole, "subtitle"}, {ActiveRole, "active"}};
}
