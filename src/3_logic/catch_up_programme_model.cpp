/*
 * Turns one channel's guide into the list of programmes already over and derives what an archive
 * address needs. setLoading() empties the rows; setEntries() keeps, in the given order, the
 * entries whose stop timestamp parses as whole seconds before `now`, then sets Ready or Empty.
 * Time texts go through m_format, which the owner may replace. span() parses both timestamps and
 * throws on bad text, whereas isPast() treats bad text as not past.
 */
#include "3_logic/catch_up_programme_model.h"

#include "1_foundation/app_error.h"
#include "2_data/models/epg_helpers.h"

namespace {

std::optional<qint64> wholeSeconds(const QString &text)
{
    bool ok = false;
    // Trimming lets " 1700000000 " parse; empty text or a fraction such as "12.5" yields none
    // rather than the 0 toLongLong returns on failure.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

CatchUpProgrammeModel::CatchUpProgrammeModel(QObject *parent)
    : QAbstractListModel(parent),
      m_format([](const QDateTime &start, const QDateTime &end) {
          // The default shows each QDateTime in its own time spec, e.g. "20:00 - 21:30".
          return start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") + end.toString(QStringLiteral("HH:mm"));
      })
{
}

bool CatchUpProgrammeModel::isPast(const EpgModel &entry, const QDateTime &now)
{
    // A missing or unparsable stop means not past, so such an entry is left out of the list.
    if (!entry.stopTimestamp)
        return false;
    const std::optional<qint64> stop = wholeSeconds(*entry.stopTimestamp);
    // The comparison is strict: a stop equal to now's second is not yet past.
    return stop && *stop < now.toSecsSinceEpoch();
}

std::optional<CatchUpProgrammeModel::Span> CatchUpProgrammeModel::span(const EpgModel &entry)
{
    if (!entry.startTimestamp || !entry.stopTimestamp)
        return std::nullopt;
    // A missing timestamp gives none, but a present malformed one throws, so callers need both
    // paths. Start 1000 and stop 4570 give Span{1000, 59}, since 3570 seconds hold 59 whole
    // minutes; a stop 90 seconds before the start gives -1.
    const std::optional<qint64> start = wholeSeconds(*entry.startTimestamp);
    const std::optional<qint64> stop = wholeSeconds(*entry.stopTimestamp);
    if (!start)
        throw AppError::format(QStringLiteral("Invalid radix-10 number: ") + *entry.startTimestamp);
    if (!stop)
        throw AppError::format(QStringLiteral("Invalid radix-10 number: ") + *entry.stopTimestamp);
    // C++ division truncates toward zero, as the duration segment wants.
    return Span{*start, (*stop - *start) / 60};
}

void CatchUpProgrammeModel::setLoading()
{
    beginResetModel();
    m_rows.clear();
    m_status = Status::Loading;
    endResetModel();
    Q_EMIT statusChanged();
}

void CatchUpProgrammeModel::setEntries(const QList<EpgModel> &entries, const QDateTime &now)
{
    QList<EpgModel> rows;
    for (const EpgModel &entry : entries)
        if (isPast(entry, now))
            rows << entry;
    beginResetModel();
    // Status and rows change inside one reset, so views and statusChanged listeners see them
    // agree.
    m_status = rows.isEmpty() ? Status::Empty : Status::Ready;
    m_rows = std::move(rows);
    endResetModel();
    Q_EMIT statusChanged();
}

QString CatchUpProgrammeModel::message() const
{
    return m_status == Status::Empty ? QStringLiteral("No catch-up available") : QString();
}

std::optional<EpgModel> CatchUpProgrammeModel::entry(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

QString CatchUpProgrammeModel::timeText(const EpgModel &entry) const
{
    // When no window comes back, the raw start and end texts are used, with missing ones as empty.
    if (const auto window = parseEpgWindow(entry.end, entry.start, entry.startTimestamp, entry.stopTimestamp))
        return m_format(window->start, window->end);
    return entry.start.value_or(QString()) + QStringLiteral(" - ") + entry.end.value_or(QString());
}

int CatchUpProgrammeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CatchUpProgrammeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EpgModel &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return decodeEpgText(row.title);
    case TimeTextRole: return timeText(row);
    case ExtrasRole: return programmeExtras(row);
    case IconRole: return row.icon.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> CatchUpProgrammeModel::roleNames() const
{
    return {{TitleRole, "title"}, {TimeTextRole, "timeText"}, {ExtrasRole, "extras"}, {IconRole, "icon"}};
}
