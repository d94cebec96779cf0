#pragma once
#include "2_data/models/epg_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QQmlEngine>

#include <functional>
#include <optional>

// The past programmes of one channel's full guide, in the order the panel sent them: the ones
// whose stop timestamp is a whole number of Unix seconds before the moment the list was built.
// The time texts come from a formatter the owner sets (the display time zone lives a floor up).
class CatchUpProgrammeModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Comes from CatchUpGuide")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // "No catch-up available" when nothing is past; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY statusChanged)
public:
    enum class Status { Loading, Ready, Empty };
    Q_ENUM(Status)

    // title: decoded; timeText: the formatted window, or the raw start and end texts; extras:
    // episode, sub-title and category from an XMLTV guide, empty when absent; icon likewise.
    enum Role { TitleRole = Qt::UserRole + 1, TimeTextRole, ExtrasRole, IconRole };
    Q_ENUM(Role)

    using TimeRangeFormatter = std::function<QString(const QDateTime &start, const QDateTime &end)>;

    // What the archive address needs of a programme: its start and its length.
    struct Span
    {
        qint64 startSeconds{0};
        qint64 minutes{0}; // whole minutes, truncated toward zero
    };

    explicit CatchUpProgrammeModel(QObject *parent = nullptr);

    void setTimeRangeFormatter(TimeRangeFormatter formatter) { m_format = std::move(formatter); }

    // Whether an entry has ended before `now` by its stop timestamp.
    static bool isPast(const EpgModel &entry, const QDateTime &now);
    // None when a timestamp is missing; throws a FormatException when one is not a whole number.
    static std::optional<Span> span(const EpgModel &entry);

    void setLoading();
    // The guide arrived, read at `now`.
    void setEntries(const QList<EpgModel> &entries, const QDateTime &now);

    Status status() const { return m_status; }
    QString message() const;
    int count() const { return int(m_rows.size()); }
    // The guide entry of a row; none out of range.
    std::optional<EpgModel> entry(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void statusChanged();

private:
    QString timeText(const EpgModel &entry) const;

    TimeRangeFormatter m_format;
    Status m_status{Status::Loading};
    QList<EpgModel> m_rows;
};
