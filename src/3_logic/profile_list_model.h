#pragma once
#include "2_data/models/user_model.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <optional>

// The saved accounts of a profiles list as the profiles screen draws them: `name` (the user
// name, "Playlist" without one), `subtitle` ("M3U Playlist", the server name, or "Xtream Codes")
// and `active` (the same profile as the current account).
class ProfileListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Profiles come from AuthBloc")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, ActiveRole };
    Q_ENUM(Role)

    explicit ProfileListModel(QObject *parent = nullptr);

    void setProfiles(QList<UserModel> profiles, std::optional<UserModel> current);
    // The account of a row; none out of range.
    std::optional<UserModel> account(int row) const;
    int count() const { return int(m_profiles.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<UserModel> m_profiles;
    std::optional<UserModel> m_current;
};
