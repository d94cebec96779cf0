/*
 * Keeps a movie or series browser screen in step with three state holders: the category loader,
 * the shared channels bloc and the favourites cubit. Each setter calls wire(), which reconnects
 * all three and recomputes the favourite ids, the category column and the content state. Loader
 * states rebuild the column and pick the first open category. Channels states refill the grid, and
 * may send this browser's last load again when a reply for the other catalogue came instead.
 * Favourites states refresh the hearts and the pseudo-category's count. updateContent derives the
 * content area's state, and setContent publishes it only when it changes.
 */
#include "4_services/vod_browser.h"

#include <QTimer>

#include <algorithm>

VodBrowser::VodBrowser(QObject *parent) : QObject(parent) {}

void VodBrowser::setCategoryLoader(CategoryLoaderBase *loader)
{
    // An equal pointer returns early, so a binding that sets the same holder again keeps the
    // existing connections.
    if (loader == m_loader)
        return;
    m_loader = loader;
    wire();
}

void VodBrowser::setChannelsBloc(ChannelsBloc *bloc)
{
    if (bloc == m_channelsBloc)
        return;
    m_channelsBloc = bloc;
    wire();
}

void VodBrowser::setFavoritesCubit(FavoritesCubit *cubit)
{
    if (cubit == m_favorites)
        return;
    m_favorites = cubit;
    wire();
}

VodBrowser::Kind VodBrowser::kind() const
{
    // Anything but a SeriesCatyBloc, including no loader at all, counts as Movies, so the route
    // and the requested catalogue default to movies.
    return qobject_cast<SeriesCatyBloc *>(m_loader.data()) ? Kind::Series : Kind::Movies;
}

QString VodBrowser::detailsRoute() const
{
    return kind() == Kind::Series ? QStringLiteral("/series-details") : QStringLiteral("/movie-details");
}

QString VodBrowser::selectedCategoryId() const
{
    // A selected category without an id gives an empty string, not "0".
    return m_selected ? m_selected->categoryId.value_or(QString()) : QStringLiteral("0");
}

bool VodBrowser::selectedIsFavorites() const
{
    // False with no selection or a selection without an id, since an empty optional never equals
    // favoritesId.
    return m_selected && m_selected->categoryId == favoritesId;
}

const QList<CategoryModel> *VodBrowser::loadedCategories() const
{
    // Null unless the loader is one of the two known kinds and in its success state;
    // categoriesReady reports exactly this.
    if (auto *movies = qobject_cast<MovieCatyBloc *>(m_loader.data()))
        if (const auto *success = movies->stateAs<MovieCatySuccess>())
            return &success->categories;
    if (auto *series = qobject_cast<SeriesCatyBloc *>(m_loader.data()))
        if (const auto *success = series->stateAs<SeriesCatySuccess>())
            return &success->categories;
    return nullptr;
}

void VodBrowser::wire()
{
    // Every connection from the previous call is dropped before the current holders are connected,
    // so a replaced holder no longer reaches this browser; null holders are skipped.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_loader)
        m_connections << connect(m_loader, &StateHolderBase::stateEmitted, this, [this] {
            // A loader state may bring the categories for the first time; initWithFirstCategory
            // does nothing once a category was chosen.
            rebuildCategories();
            initWithFirstCategory();
        });
    if (m_channelsBloc)
        m_connections << connect(m_channelsBloc, &StateHolderBase::stateEmitted, this, [this] {
            // While the favourites are shown, the grid does not draw from the channels bloc, so
            // its states are ignored.
            if (selectedIsFavorites())
                return;
            // The shared loader holds another catalogue now, answered after our own list: ask for
            // ours once more rather than stay empty.
            const int own = int(kind() == Kind::Series ? TypeCategory::series : TypeCategory::movies);
            const bool success = m_channelsBloc->status() == ChannelsBloc::Status::ChannelsSuccess;
            // Our own list came: a later foreign one may be answered once again.
            if (success && m_channelsBloc->catalogue() == own)
                m_reloaded = false;
            // m_reloaded allows one resend per own load: a second foreign reply arriving before
            // ours sends nothing more.
            if (success && m_channelsBloc->catalogue() != own && m_lastLoad && !m_reloaded) {
                m_reloaded = true;
                const std::optional<QString> again = *m_lastLoad;
                // The resend is deferred to the next event-loop pass instead of being sent from
                // inside the bloc's state emission.
                QTimer::singleShot(0, this, [this, again] {
                    // loadCategory clears m_reloaded, and restoring it keeps the resend counted
                    // until our own list arrives.
                    const bool reloaded = m_reloaded;
                    loadCategory(again);
                    m_reloaded = reloaded;
                });
            }
            // Also runs after a resend is queued; with the foreign list current, updateContent
            // clears the grid and shows Nothing.
            updateContent();
        });
    if (m_favorites)
        m_connections << connect(m_favorites, &StateHolderBase::stateEmitted, this, &VodBrowser::followFavorites);
    // holdersChanged also covers kind and detailsRoute, which follow the loader; the calls after
    // it bring hearts, column and content up to date without waiting for a new state.
    Q_EMIT holdersChanged();
    followFavorites();
    rebuildCategories();
    updateContent();
}

void VodBrowser::followFavorites()
{
    // Only a success state updates the ids and the count; other states keep the last ids. Items
    // without an id put an empty string into the set. The count is of this browser's kind only: 3
    // movies and 2 series give "Favorites (3)" in the movie browser.
    if (!m_favorites)
        return;
    if (const auto *success = m_favorites->stateAs<FavoritesSuccess>()) {
        QSet<QString> ids;
        if (kind() == Kind::Series) {
            for (const ChannelSerie &series : success->series)
                ids.insert(series.seriesId.value_or(QString()));
            m_favoriteCount = int(success->series.size());
        } else {
            for (const ChannelMovie &movie : success->movies)
                ids.insert(movie.streamId.value_or(QString()));
            m_favoriteCount = int(success->movies.size());
        }
        m_items.setFavoriteIds(ids);
        rebuildCategories();
    }
    if (selectedIsFavorites())
        updateContent();
}

void VodBrowser::rebuildCategories()
{
    // The column stays empty until the loader has categories; then the favourites row leads,
    // followed by the loader's list in its order.
    const QList<CategoryModel> *loaded = loadedCategories();
    QList<CategoryModel> rows;
    if (loaded) {
        rows.reserve(loaded->size() + 1);
        rows.append(CategoryModel{favoritesId, QStringLiteral("Favorites (%1)").arg(m_favoriteCount), 0});
        rows.append(*loaded);
    }
    const auto *current = std::get_if<QList<CategoryModel>>(&m_categories.rows());
    // Rows equal to the shown ones return early, so the view is not reset and categoriesChanged is
    // not emitted.
    if (current && *current == rows)
        return;
    m_categories.setRows(rows);
    Q_EMIT categoriesChanged();
}

std::optional<CategoryModel> VodBrowser::findCategory(const QString &categoryId) const
{
    // Searches the column, so the favourites pseudo-category is found as well; while the model
    // holds no list of rows, nothing is found.
    const auto *rows = std::get_if<QList<CategoryModel>>(&m_categories.rows());
    if (!rows)
        return std::nullopt;
    for (const CategoryModel &category : *rows)
        if (category.categoryId.value_or(QString()) == categoryId)
            return category;
    return std::nullopt;
}

void VodBrowser::start()
{
    // The hearts and the pseudo-category's count need the list; the home screen may not have asked.
    if (m_favorites && m_favorites->status() == FavoritesCubit::Status::FavoritesInitial)
        m_favorites->initialData();
    // Needed when the loader already had its categories before this browser connected, since no
    // new loader state would arrive.
    rebuildCategories();
    initWithFirstCategory();
    updateContent();
}

void VodBrowser::initWithFirstCategory()
{
    const QList<CategoryModel> *loaded = loadedCategories();
    // The choice comes from the loader's list, not the column, so the favourites pseudo-category
    // is never chosen automatically; m_categoryInitialized makes it happen once.
    if (m_categoryInitialized || !loaded || loaded->isEmpty())
        return;
    const auto open = std::find_if(loaded->begin(), loaded->end(), [](const CategoryModel &category) {
        // The first category whose name parental control reports as Open wins.
        return ParentalControl::access(category.categoryName.value_or(QString())) == ParentalControl::Access::Open;
    });
    // When every category is locked nothing is chosen; a later change of the loader tries again.
    if (open == loaded->end())
        return;
    m_selected = *open;
    m_categoryInitialized = true;
    Q_EMIT selectedCategoryChanged();
    loadCategory(open->categoryId);
}

ParentalControl::Access VodBrowser::categoryAccess(const QString &categoryId) const
{
    const std::optional<CategoryModel> category = findCategory(categoryId);
    // An id that is not in the column gives NoAccount.
    if (!category)
        return ParentalControl::Access::NoAccount;
    // The pseudo-category's name is ours and never restricted.
    return ParentalControl::access(category->categoryName.value_or(QString()));
}

ParentalControl::Access VodBrowser::itemAccess(int row) const
{
    // Rows outside the grid also give NoAccount.
    if (row < 0 || row >= m_items.count())
        return ParentalControl::Access::NoAccount;
    return ParentalControl::access(m_items.nameAt(row));
}

void VodBrowser::selectCategory(const QString &categoryId)
{
    const std::optional<CategoryModel> category = findCategory(categoryId);
    if (!category)
        return;
    // Choosing the already selected category loads it again.
    m_selected = *category;
    // A category chosen by hand ends the automatic choice.
    m_categoryInitialized = true;
    Q_EMIT selectedCategoryChanged();
    if (categoryId == favoritesId)
        updateContent();
    else
        loadCategory(category->categoryId);
}

void VodBrowser::loadCategory(const std::optional<QString> &categoryId)
{
    // Without a channels bloc nothing is sent and m_lastLoad keeps its value.
    if (!m_channelsBloc)
        return;
    // An empty id asks for the whole catalogue of this browser's kind; each load resets
    // m_reloaded, so a foreign reply may again cause one resend.
    m_allRequested = !categoryId.has_value();
    m_lastLoad = categoryId;
    m_reloaded = false;
    m_channelsBloc->add(GetChannels{categoryId, kind() == Kind::Series ? TypeCategory::series : TypeCategory::movies});
}

void VodBrowser::setSearchQuery(const QString &text)
{
    // The text is lowercased before comparing, so "Star" after "star" changes nothing.
    const QString query = text.toLower();
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT searchQueryChanged();
    m_items.setQuery(query);
    // Series search filters what is shown; the movie search looks through every movie.
    if (kind() == Kind::Movies && !selectedIsFavorites()) {
        const bool failed = m_channelsBloc && m_channelsBloc->status() == ChannelsBloc::Status::ChannelsFailed;
        // Example: the first keystroke while a movie category is shown loads every movie. Later
        // keystrokes only filter unless that load failed, in which case it is retried. Clearing
        // the text loads the selected category again.
        if (!query.isEmpty() && (!m_allRequested || failed))
            loadCategory(std::nullopt);
        else if (query.isEmpty() && m_selected)
            loadCategory(m_selected->categoryId);
    }
    // The grid keeps its list; only the empty text may change.
    updateContent(false);
}

void VodBrowser::setContent(Content content, const QString &message)
{
    // contentChanged stands for both content and message, and is emitted only when either differs.
    if (content == m_content && message == m_message)
        return;
    m_content = content;
    m_message = message;
    Q_EMIT contentChanged();
}

void VodBrowser::updateContent(bool takeRows)
{
    const bool series = kind() == Kind::Series;
    if (selectedIsFavorites()) {
        // Without a favourites cubit the favourites view shows Nothing; while the cubit loads, it
        // shows Loading.
        if (!m_favorites || m_favorites->status() == FavoritesCubit::Status::FavoritesLoading) {
            setContent(m_favorites ? Content::Loading : Content::Nothing);
            return;
        }
        const auto *success = m_favorites->stateAs<FavoritesSuccess>();
        if (!success) {
            m_items.clear();
            setContent(Content::Nothing);
            return;
        }
        // With takeRows false the grid keeps its list, but its count still decides between Grid
        // and the empty text.
        if (takeRows && series)
            m_items.setRows(success->series);
        else if (takeRows)
            m_items.setRows(success->movies);
        if (m_items.count() == 0)
            setContent(Content::Message, series ? QStringLiteral("No favorite series") : QStringLiteral("No favorite movies"));
        else
            setContent(Content::Grid);
        return;
    }
    if (!m_channelsBloc) {
        setContent(Content::Nothing);
        return;
    }
    switch (m_channelsBloc->status()) {
    case ChannelsBloc::Status::ChannelsLoading:
        setContent(Content::Loading);
        return;
    case ChannelsBloc::Status::ChannelsFailed:
        m_items.clear();
        setContent(Content::Message, m_channelsBloc->message());
        return;
    case ChannelsBloc::Status::ChannelsSuccess: {
        const auto *success = m_channelsBloc->stateAs<ChannelsSuccess>();
        const auto *movies = std::get_if<QList<ChannelMovie>>(&success->channels);
        const auto *seriesRows = std::get_if<QList<ChannelSerie>>(&success->channels);
        // The reply must match this browser's kind in both its list type and its catalogue;
        // otherwise the grid is cleared instead of showing another screen's items.
        if (series && seriesRows && success->catalogue == TypeCategory::series) {
            if (takeRows)
                m_items.setRows(*seriesRows);
        } else if (!series && movies && success->catalogue == TypeCategory::movies) {
            if (takeRows)
                m_items.setRows(*movies);
        } else {
            m_items.clear();
            setContent(Content::Nothing);
            return;
        }
        if (m_items.count() == 0)
            setContent(Content::Message, series ? QStringLiteral("No series found.") : QStringLiteral("No movies found."));
        else
            setContent(Content::Grid);
        return;
    }
    // The initial state breaks out and reaches the clear below.
    case ChannelsBloc::Status::ChannelsInitial:
        break;
    }
    m_items.clear();
    setContent(Content::Nothing);
}
