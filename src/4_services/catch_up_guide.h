#pragma once
#include "3_logic/catalogue_list_model.h"
#include "3_logic/catch_up_programme_model.h"
#include "4_services/stream_urls.h"

#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

// One channel's catch-up screen: fetches the channel's full guide, lists its past programmes
// and plays one from the archive through the player service (seekable, not live). One per
// screen.
//
// QML: `CatchUpGuide { channel: screen.channel }`, then `load()`.
class CatchUpGuide : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogueItem channel READ channel WRITE setChannel NOTIFY channelChanged)
    // The title bar's text: the channel's name, "Catch Up" without one.
    Q_PROPERTY(QString title READ title NOTIFY channelChanged)
    Q_PROPERTY(CatchUpProgrammeModel *programmes READ programmes CONSTANT)
public:
    explicit CatchUpGuide(QObject *parent = nullptr);

    CatalogueItem channel() const { return m_channel; }
    void setChannel(const CatalogueItem &channel);
    QString title() const;
    CatchUpProgrammeModel *programmes() { return &m_programmes; }

    // Fetches the channel's guide; a channel without stream id has nothing to fetch and lists
    // no programme.
    Q_INVOKABLE void load();
    // Plays a row's programme; the player service's request number, 0 when nothing plays
    // (missing or unreadable timestamps, no account).
    Q_INVOKABLE int play(int row);

    // The archive address of a programme of `streamId` for `account`.
    static QString catchUpAddress(const StreamAccount &account, const QString &streamId,
                                  const CatchUpProgrammeModel::Span &span);

Q_SIGNALS:
    void channelChanged();

private:
    QString streamId() const;
    QCoro::Task<> fetch(int request, QString streamId);

    CatalogueItem m_channel;
    CatchUpProgrammeModel m_programmes;
    int m_request{0};
};
