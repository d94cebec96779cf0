#pragma once
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/catalogue_list_model.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/vod_grid_model.h"
#include "4_services/parental_control.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <optional>

// What the movie and series browsers decide: the category column (the favourites
// pseudo-category first, then the loader's categories), the first category chosen by itself,
// which category and which items the grid shows, the search, the content area's state and
// text, and which names ask for the PIN. One per browser screen; the screen draws it and asks
// for the PIN. The kind (movies or series) follows the category loader it is given.
//
// QML: `VodBrowser { categoryLoader: AppRoot.movieCatyBloc; channelsBloc: ...; favoritesCubit: ... }`,
// then `start()`.
class VodBrowser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CategoryLoaderBase *categoryLoader READ categoryLoader WRITE setCategoryLoader NOTIFY holdersChanged)
    Q_PROPERTY(ChannelsBloc *channelsBloc READ channelsBloc WRITE setChannelsBloc NOTIFY holdersChanged)
    Q_PROPERTY(FavoritesCubit *favoritesCubit READ favoritesCubit WRITE setFavoritesCubit NOTIFY holdersChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY holdersChanged)

    Q_PROPERTY(bool categoriesReady READ categoriesReady NOTIFY categoriesChanged)
    Q_PROPERTY(CatalogueListModel *categories READ categories CONSTANT)
    // "0" while none is selected.
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)

    Q_PROPERTY(VodGridModel *items READ items CONSTANT)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    // The text of Content.Message: an empty list's text or the loader's failure.
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)
    // "/movie-details" or "/series-details".
    Q_PROPERTY(QString detailsRoute READ detailsRoute NOTIFY holdersChanged)
public:
    enum class Kind { Movies, Series };
    Q_ENUM(Kind)
    enum class Content { Nothing, Loading, Grid, Message };
    Q_ENUM(Content)

    static inline const QString favoritesId = QStringLiteral("favorites");

    explicit VodBrowser(QObject *parent = nullptr);

    CategoryLoaderBase *categoryLoader() const { return m_loader; }
    void setCategoryLoader(CategoryLoaderBase *loader);
    ChannelsBloc *channelsBloc() const { return m_channelsBloc; }
    void setChannelsBloc(ChannelsBloc *bloc);
    FavoritesCubit *favoritesCubit() const { return m_favorites; }
    void setFavoritesCubit(FavoritesCubit *cubit);
    Kind kind() const;

    bool categoriesReady() const { return loadedCategories() != nullptr; }
    CatalogueListModel *categories() { return &m_categories; }
    QString selectedCategoryId() const;
    QString searchQuery() const { return m_query; }
    void setSearchQuery(const QString &text);
    VodGridModel *items() { return &m_items; }
    Content content() const { return m_content; }
    QString message() const { return m_message; }
    QString detailsRoute() const;

    // The favourites (when never loaded) and the first category, when the categories are there.
    Q_INVOKABLE void start();

    // Whether opening a category or a grid item may go ahead, needs the PIN, or does nothing.
    Q_INVOKABLE ParentalControl::Access categoryAccess(const QString &categoryId) const;
    Q_INVOKABLE ParentalControl::Access itemAccess(int row) const;
    // The category action: selects it and, unless it is the favourites, loads its items.
    Q_INVOKABLE void selectCategory(const QString &categoryId);

Q_SIGNALS:
    void holdersChanged();
    void categoriesChanged();
    void selectedCategoryChanged();
    void searchQueryChanged();
    void contentChanged();

private:
    const QList<CategoryModel> *loadedCategories() const;
    std::optional<CategoryModel> findCategory(const QString &categoryId) const;
    void wire();
    void rebuildCategories();
    void initWithFirstCategory();
    void loadCategory(const std::optional<QString> &categoryId);
    void followFavorites();
    // takeRows: the grid takes the list of the source anew (after the source changed).
    void updateContent(bool takeRows = true);
    void setContent(Content content, const QString &message = {});
    bool selectedIsFavorites() const;

    QPointer<CategoryLoaderBase> m_loader;
    QPointer<ChannelsBloc> m_channelsBloc;
    QPointer<FavoritesCubit> m_favorites;
    QList<QMetaObject::Connection> m_connections;

    CatalogueListModel m_categories;
    VodGridModel m_items;
    std::optional<CategoryModel> m_selected;
    bool m_categoryInitialized{false};
    // The last load asked for the whole catalogue (the movie search).
    bool m_allRequested{false};
    // The last load this browser sent, and whether it was sent again already: a reply of another
    // catalogue (another screen's request, answered late) may overtake ours.
    std::optional<std::optional<QString>> m_lastLoad;
    bool m_reloaded{false};
    QString m_query;
    Content m_content{Content::Nothing};
    QString m_message;
    int m_favoriteCount{0};
};
