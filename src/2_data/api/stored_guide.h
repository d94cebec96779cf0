#pragma once
#include "2_data/models/epg_model.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

// The stored XMLTV guide of a channel of the current account, in the form the provider's guide
// requests yield, or none where the stored guide has nothing for the channel (the caller then
// asks the provider). Read on the thread pool; never throws.
namespace StoredGuide {

// What the short guide shows: the programmes around now, from four hours back to a day ahead,
// so the 24-hour grid is filled too.
QCoro::Task<std::optional<QList<EpgModel>>> shortGuide(QString streamId);
// Every stored programme of the channel (catch-up lists the past ones).
QCoro::Task<std::optional<QList<EpgModel>>> fullGuide(QString streamId);

} // namespace StoredGuide
