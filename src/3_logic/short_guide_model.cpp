/*
 * Holds the short EPG list of one channel, together with a status that says what to show instead
 * of the list. clear, setPending, setFailed and setEntries all end in setState, which resets the
 * model and emits statusChanged. setEntries turns raw entries into upcoming programmes sorted by
 * start and picks the row to highlight. The time text is formatted by m_format each time a row is
 * read.
 */
#include "3_logic/short_guide_model.h"

#include "2_data/models/epg_helpers.h"

#include <algorithm>

ShortGuideModel::ShortGuideModel(QObject *parent)
    : QAbstractListModel(parent),
      m_format([](const QDateTime &start, const QDateTime &end) {
          // 24-hour pattern, so a programme from 19:00 to 20:30 reads "19:00 - 20:30".
          return start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") + end.toString(QStringLiteral("HH:mm"));
      })
{
}

void ShortGuideModel::clear()
{
    setState(Status::NoChannel, {}, 0, false);
}

void ShortGuideModel::setPending()
{
    setState(Status::Pending, {}, 0, false);
}

void ShortGuideModel::setFailed()
{
    setState(Status::Failed, {}, 0, false);
}

QList<ShortGuideModel::Programme> ShortGuideModel::upcoming(const QList<EpgModel> &entries, const QDateTime &now)
{
    QList<Programme> rows;
    for (const EpgModel &entry : entries) {
        const auto window = parseEpgWindow(entry.end, entry.start, entry.startTimestamp, entry.stopTimestamp);
        // Entries without a parsable window are skipped. One ending exactly now is kept but is not
        // running, since running needs an end after now: at 20:00 a 19:00–20:00 programme stays
        // and is not running.
        if (!window || window->end < now)
            continue;
        rows << Programme{decodeEpgText(entry.title), decodeEpgText(entry.description), window->start, window->end,
                          window->start <= now && window->end > now, programmeExtras(entry),
                          entry.icon.value_or(QString())};
    }
    // Stable: programmes that start together keep the panel's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Programme &a, const Programme &b) { return a.start < b.start; });
    return rows;
}

int ShortGuideModel::highlightOf(const QList<Programme> &rows, const QDateTime &now)
{
    // The first running or future programme. If every kept row ends exactly now, none qualifies
    // and row 0 is used.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].running || rows[i].start > now)
            return i;
    return 0;
}

void ShortGuideModel::setEntries(const QList<EpgModel> &entries, const QDateTime &now, bool archive)
{
    // No entries at all means "No Program Information"; entries that are all past or unparsable
    // mean "No upcoming programs".
    if (entries.isEmpty()) {
        setState(Status::NoInformation, {}, 0, false);
        return;
    }
    QList<Programme> rows = upcoming(entries, now);
    if (rows.isEmpty()) {
        setState(Status::NoUpcoming, {}, 0, false);
        return;
    }
    const int highlight = highlightOf(rows, now);
    // The archive flag is kept only for Ready; every other state forces it false, so no row offers
    // a restart.
    setState(Status::Ready, std::move(rows), highlight, archive);
}

void ShortGuideModel::setState(Status status, QList<Programme> rows, int highlight, bool archive)
{
    // Every state change is a full reset followed by statusChanged, even when the state repeats.
    beginResetModel();
    m_status = status;
    m_rows = std::move(rows);
    m_highlight = highlight;
    m_archive = archive;
    if (status == Status::Ready)
        ++m_generation;
    endResetModel();
    Q_EMIT statusChanged();
}

QString ShortGuideModel::message() const
{
    switch (m_status) {
    case Status::NoChannel: return QStringLiteral("Select a channel to see EPG");
    case Status::Failed: return QStringLiteral("Error loading EPG");
    case Status::NoInformation: return QStringLiteral("No Program Information Available");
    case Status::NoUpcoming: return QStringLiteral("No upcoming programs");
    case Status::Pending:
    case Status::Ready: break;
    }
    // Pending and Ready have no message and give an empty string.
    return {};
}

int ShortGuideModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ShortGuideModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Programme &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case DescriptionRole: return row.description;
    case TimeTextRole: return m_format(row.start, row.end);
    case StartRole: return row.start;
    case EndRole: return row.end;
    case RunningRole: return row.running;
    case HighlightedRole: return index.row() == m_highlight;
    // Only the running row can be restarted, and only when the list came with archive enabled.
    case CanRestartRole: return m_archive && row.running;
    case ExtrasRole: return row.extras;
    case IconRole: return row.icon;
    default: return {};
    }
}

QHash<int, QByteArray> ShortGuideModel::roleNames() const
{
    return {{TitleRole, "title"},         {DescriptionRole, "description"}, {TimeTextRole, "timeText"},
            {StartRole, "start"},         {EndRole, "end"},                 {RunningRole, "running"},
            {HighlightedRole, "highlighted"}, {CanRestartRole, "canRestart"},
            {ExtrasRole, "extras"},       {IconRole, "icon"}};
}
