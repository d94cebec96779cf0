#pragma once
#include "2_data/models/epg_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QQmlEngine>

// The programmes of one channel's guide, ready to draw: titles and descriptions decoded, each
// with its window, ordered by start. Entries whose times cannot be read have no place on a
// time axis and are not rows; they still count in `entryCount` and are found by titleContains.
// Also carries the lane's fetch status, so a lane delegate binds to this one object and is
// notified only about its own channel.
class EpgProgrammeModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Guides come from EpgBloc.lanes")
    Q_PROPERTY(QString streamId READ streamId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    // The guide has arrived (possibly empty); false before and after a fetch that raised.
    Q_PROPERTY(bool loaded READ loaded NOTIFY statusChanged)
    // Entries in the guide as sent, with or without readable times.
    Q_PROPERTY(int entryCount READ entryCount NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY statusChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        StartRole,           // QDateTime, local time
        EndRole,             // QDateTime, local time, never before the start
        DurationMinutesRole, // whole minutes, truncated
        RunningRole,         // running at the moment the row is read
        // What an XMLTV guide adds; empty when absent.
        SubTitleRole,
        CategoryRole,
        IconRole,
        EpisodeRole,
    };
    Q_ENUM(Role)

    explicit EpgProgrammeModel(QString streamId = {}, QObject *parent = nullptr);

    QString streamId() const { return m_streamId; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    int entryCount() const { return int(m_titles.size()); }
    int count() const { return int(m_rows.size()); }

    // The guide arrived: replaces the rows and ends loading. Announced as one reset of this
    // model and one statusChanged.
    void setEntries(const QList<EpgModel> &entries);
    // A fetch started (true) or ended without a guide (false); the rows stay as they are.
    void setLoading(bool loading);

    // A row's window, for C++ callers that place many rows (no QVariant per field).
    QDateTime startAt(int row) const { return m_rows.at(row).start; }
    QDateTime endAt(int row) const { return m_rows.at(row).end; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row to highlight at `now`: the first running at `now` or starting after it; -1 when
    // every programme has ended.
    Q_INVOKABLE int indexOfCurrent(const QDateTime &now) const;
    // Whether any decoded title of the guide contains `query`, trimmed, ignoring case; a blank
    // query matches nothing.
    Q_INVOKABLE bool titleContains(const QString &query) const;

Q_SIGNALS:
    void statusChanged();

private:
    struct Programme
    {
        QString title;
        QString description;
        QDateTime start;
        QDateTime end;
        QString subTitle;
        QString category;
        QString icon;
        QString episode;
    };

    QString m_streamId;
    QList<Programme> m_rows;
    QStringList m_titles;
    bool m_loading{false};
    bool m_loaded{false};
};
