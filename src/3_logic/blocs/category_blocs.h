/*
 * Three QML-facing loaders fetch the categories of one catalogue (live, movies or series) from
 * IpTvApi and publish them as a CatalogueListModel plus a four-step state: initial, loading,
 * success, failed. CategoryLoader holds the shared logic and is parameterised by the four state
 * types and by the action string it passes to getCategories. Each bloc class supplies only that
 * action, a Status enum for its states, and an add overload for its event. load() starts a
 * coroutine that emits Loading, awaits the API, then either fills the model and emits Success or
 * emits Failed.
 */
#pragma once
#include "1_foundation/app_error.h"
#include "3_logic/catalogue_list_model.h"
#include "3_logic/state_holder.h"
#include "2_data/api/ip_tv_api.h"

#include <QQmlEngine>

// What QML sees of the three category loaders; each adds its own `status` enum.
class CategoryLoaderBase : public StateHolderBase
{
    Q_OBJECT
    Q_PROPERTY(CatalogueListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY stateEmitted)
public:
    using StateHolderBase::StateHolderBase;
    // The model is a member, so the pointer stays the same for the loader's whole life, which is
    // what the CONSTANT property promises.
    CatalogueListModel *categories() { return &m_categories; }
    // Empty here; CategoryLoader overrides it to return the failure text when its failed state
    // carries one.
    virtual QString message() const { return {}; }
    // Sends the loader's one event.
    Q_INVOKABLE virtual void load() = 0;

protected:
    // Filled only on success, so a failed or empty load leaves the rows of the last successful
    // load in place.
    CatalogueListModel m_categories;
};

// Live states; only this loader's failure keeps a message, so only its `message` property can be
// non-empty.
struct LiveCatyInitial { static constexpr const char *name = "LiveCatyInitial"; };
struct LiveCatyLoading { static constexpr const char *name = "LiveCatyLoading"; };
struct LiveCatySuccess { static constexpr const char *name = "LiveCatySuccess"; QList<CategoryModel> categories; };
struct LiveCatyFailed { static constexpr const char *name = "LiveCatyFailed"; QString message; };
// Movie states; the failure holds no text, so message() always returns empty for this loader.
struct MovieCatyInitial { static constexpr const char *name = "MovieCatyInitial"; };
struct MovieCatyLoading { static constexpr const char *name = "MovieCatyLoading"; };
struct MovieCatySuccess { static constexpr const char *name = "MovieCatySuccess"; QList<CategoryModel> categories; };
struct MovieCatyFailed { static constexpr const char *name = "MovieCatyFailed"; };
struct SeriesCatyInitial { static constexpr const char *name = "SeriesCatyInitial"; };
struct SeriesCatyLoading { static constexpr const char *name = "SeriesCatyLoading"; };
struct SeriesCatySuccess { static constexpr const char *name = "SeriesCatySuccess"; QList<CategoryModel> categories; };
struct SeriesCatyFailed { static constexpr const char *name = "SeriesCatyFailed"; };

// Payload-free events; each bloc's add overload takes its own and calls load().
struct GetLiveCategories {};
struct GetMovieCategories {};
struct GetSeriesCategories {};

// The three loaders differ only in the action they ask for and in their failure payload.
template<typename Initial, typename Loading, typename Success, typename Failed>
class CategoryLoader : public StateHolderOf<CategoryLoaderBase, Initial, Loading, Success, Failed>
{
    using Base = StateHolderOf<CategoryLoaderBase, Initial, Loading, Success, Failed>;

public:
    // `action` is the name handed to getCategories on every load, e.g. "get_vod_categories" for
    // movies.
    CategoryLoader(IpTvApi &api, QString action, QObject *parent)
        : Base(Initial{}, parent), m_api(api), m_action(std::move(action))
    {
    }

    // Each call starts a new fetch; calls made while one is loading are not merged, so whichever
    // fetch ends last sets the final state.
    void load() override { run(); }

    QString message() const override
    {
        // Compiled only when the failure type has a `message` member; then it returns that text
        // while the state is failed, and empty otherwise.
        if constexpr (requires(Failed f) { f.message; }) {
            if (const auto *failed = this->template stateAs<Failed>())
                return failed->message;
        }
        return {};
    }

private:
    // Builds the failed state; the text is dropped for failure types that cannot hold it, which
    // become a plain Failed{}.
    static Failed failure(const QString &message)
    {
        if constexpr (requires(Failed f) { f.message; })
            return Failed{message};
        else
            return Failed{};
    }

    QCoro::Task<> run()
    {
        // Lets the coroutine notice if the loader was destroyed while the request was awaited.
        QPointer<CategoryLoader> self(this);
        this->emitState(Loading{});
        try {
            const QString action = m_action;
            const QList<CategoryModel> categories = co_await m_api.getCategories(action);
            // The loader went away during the await, so no member may be touched.
            if (!self)
                co_return;
            // An empty reply counts as a failure with fixed text and leaves the model unchanged.
            if (categories.isEmpty()) {
                this->emitState(failure(QStringLiteral("No categories found")));
                co_return;
            }
            // The model is filled before Success is emitted, so listeners reacting to the new
            // state already find the rows.
            this->m_categories.setRows(categories);
            this->emitState(Success{categories});
        } catch (...) {
            // Any exception becomes the failed state through errorText, unless the loader is
            // already gone.
            if (self)
                this->emitState(failure(errorText(std::current_exception())));
        }
    }

    IpTvApi &m_api;
    QString m_action;
};

class LiveCatyBloc
    : public TESSEL_STATE_HOLDER(CategoryLoaderBase,
                                 CategoryLoader<LiveCatyInitial, LiveCatyLoading, LiveCatySuccess, LiveCatyFailed>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one LiveCatyBloc lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
public:
    // Enumerators are listed in the same order as the state types given to CategoryLoader.
    enum class Status { LiveCatyInitial, LiveCatyLoading, LiveCatySuccess, LiveCatyFailed };
    Q_ENUM(Status)
    Status status() const { return statusAs<Status>(); }

    explicit LiveCatyBloc(IpTvApi &api, QObject *parent = nullptr)
        : CategoryLoader(api, QStringLiteral("get_live_categories"), parent)
    {
    }
    void add(GetLiveCategories) { load(); }
};

class MovieCatyBloc
    : public TESSEL_STATE_HOLDER(CategoryLoaderBase,
                                 CategoryLoader<MovieCatyInitial, MovieCatyLoading, MovieCatySuccess, MovieCatyFailed>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one MovieCatyBloc lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
public:
    enum class Status { MovieCatyInitial, MovieCatyLoading, MovieCatySuccess, MovieCatyFailed };
    Q_ENUM(Status)
    Status status() const { return statusAs<Status>(); }

    explicit MovieCatyBloc(IpTvApi &api, QObject *parent = nullptr)
        : CategoryLoader(api, QStringLiteral("get_vod_categories"), parent)
    {
    }
    void add(GetMovieCategories) { load(); }
};

class SeriesCatyBloc
    : public TESSEL_STATE_HOLDER(CategoryLoaderBase,
                                 CategoryLoader<SeriesCatyInitial, SeriesCatyLoading, SeriesCatySuccess, SeriesCatyFailed>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one SeriesCatyBloc lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
public:
    enum class Status { SeriesCatyInitial, SeriesCatyLoading, SeriesCatySuccess, SeriesCatyFailed };
    Q_ENUM(Status)
    Status status() const { return statusAs<Status>(); }

    explicit SeriesCatyBloc(IpTvApi &api, QObject *parent = nullptr)
        : CategoryLoader(api, QStringLiteral("get_series_categories"), parent)
    {
    }
    void add(GetSeriesCategories) { load(); }
};
