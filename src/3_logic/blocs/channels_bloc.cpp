/*
 * Loads the streams of one category, or of a whole catalogue, for live channels, movies or series.
 * getChannels builds a GetChannels event from QML values, and add hands it to run. run emits
 * loading, picks the API call by catalogue, then fills the model and emits success with the rows
 * and the catalogue, or emits failure with the error text.
 */
#include "3_logic/blocs/channels_bloc.h"

#include "1_foundation/app_error.h"

ChannelsBloc::ChannelsBloc(IpTvApi &api, QObject *parent) : StateHolderOf(ChannelsInitial{}, parent), m_api(api) {}

void ChannelsBloc::add(GetChannels event)
{
    run(std::move(event));
}

void ChannelsBloc::getChannels(const QVariant &categoryId, int catalogue)
{
    GetChannels event;
    // Invalid, null or empty-string ids leave categoryId unset, which asks for the whole
    // catalogue.
    if (categoryId.isValid() && !categoryId.isNull() && !categoryId.toString().isEmpty())
        event.categoryId = categoryId.toString();
    // Numbers outside 0..2 are clamped to the nearest end, so any int maps to one of the three
    // catalogues.
    event.catalogue = TypeCategory(std::clamp(catalogue, 0, 2));
    add(std::move(event));
}

QCoro::Task<> ChannelsBloc::run(GetChannels event)
{
    emitState(ChannelsLoading{});
    try {
        CatalogueListModel::Rows rows;
        switch (event.catalogue) {
        case TypeCategory::live: rows = co_await m_api.getLiveChannels(event.categoryId); break;
        case TypeCategory::movies: rows = co_await m_api.getMovieChannels(event.categoryId); break;
        case TypeCategory::series: rows = co_await m_api.getSeriesChannels(event.categoryId); break;
        }
        // The model is filled before the success state goes out, so its listeners see the new
        // rows.
        m_channels.setRows(rows);
        emitState(ChannelsSuccess{std::move(rows), event.catalogue});
    } catch (...) {
        emitState(ChannelsFailed{errorText(std::current_exception())});
    }
}

int ChannelsBloc::catalogue() const
{
    const auto *success = stateAs<ChannelsSuccess>();
    // -1 unless the state is a success, i.e. while initial, loading or failed.
    return success ? int(success->catalogue) : -1;
}

QString ChannelsBloc::message() const
{
    const auto *failed = stateAs<ChannelsFailed>();
    return failed ? failed->message : QString();
}
