#pragma once
#include "2_data/models/epg_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QQmlEngine>

#include <functional>

// The live browser's short guide of the selected channel: the programmes still to come (and
// the running one), ordered by start, with the row to bring into view. The time texts come
// from a formatter the owner sets (the display time zone lives a floor up).
class ShortGuideModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Comes from LiveTvBrowser")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The text shown in place of the list; empty while pending or with rows.
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY statusChanged)
    // The first programme running or still to start; 0 when none qualifies.
    Q_PROPERTY(int highlightIndex READ highlightIndex NOTIFY statusChanged)
    // Counts the lists built; a jump planned for one list is dropped when a newer one exists.
    Q_PROPERTY(int generation READ generation NOTIFY statusChanged)
public:
    enum class Status {
        NoChannel,     // "Select a channel to see EPG"
        Pending,
        Failed,        // "Error loading EPG"
        NoInformation, // "No Program Information Available"
        NoUpcoming,    // "No upcoming programs"
        Ready,
    };
    Q_ENUM(Status)

    // timeText: the formatted range; running: start <= now < end at build time;
    // highlighted: the highlight row; canRestart: running on a channel with an archive.
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        TimeTextRole,
        StartRole,
        EndRole,
        RunningRole,
        HighlightedRole,
        CanRestartRole,
        ExtrasRole, // episode, sub-title and category from an XMLTV guide; empty when absent
        IconRole,
    };
    Q_ENUM(Role)

    using TimeRangeFormatter = std::function<QString(const QDateTime &start, const QDateTime &end)>;

    struct Programme
    {
        QString title;
        QString description;
        QDateTime start;
        QDateTime end;
        bool running{false};
        QString extras;
        QString icon;
    };

    explicit ShortGuideModel(QObject *parent = nullptr);

    void setTimeRangeFormatter(TimeRangeFormatter formatter) { m_format = std::move(formatter); }

    void clear();
    void setPending();
    void setFailed();
    // The guide arrived for a channel (`archive`: its tv_archive is 1), read at `now`.
    void setEntries(const QList<EpgModel> &entries, const QDateTime &now, bool archive);

    // The rows a guide gives at `now`: windowless and ended entries dropped, ordered by start.
    static QList<Programme> upcoming(const QList<EpgModel> &entries, const QDateTime &now);
    static int highlightOf(const QList<Programme> &rows, const QDateTime &now);

    Status status() const { return m_status; }
    QString message() const;
    int count() const { return int(m_rows.size()); }
    int highlightIndex() const { return m_highlight; }
    int generation() const { return m_generation; }
    const QList<Programme> &programmes() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void statusChanged();

private:
    void setState(Status status, QList<Programme> rows, int highlight, bool archive);

    TimeRangeFormatter m_format;
    Status m_status{Status::NoChannel};
    QList<Programme> m_rows;
    int m_highlight{0};
    int m_generation{0};
    bool m_archive{false};
};
