#pragma once
#include "3_logic/catalogue_list_model.h"
#include "3_logic/state_holder.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/models/type_category.h"

#include <QQmlEngine>

struct GetChannels
{
    std::optional<QString> categoryId; // none: the whole catalogue
    TypeCategory catalogue{TypeCategory::live};
};

struct ChannelsInitial { static constexpr const char *name = "ChannelsInitial"; };
struct ChannelsLoading { static constexpr const char *name = "ChannelsLoading"; };
struct ChannelsSuccess
{
    static constexpr const char *name = "ChannelsSuccess";
    CatalogueListModel::Rows channels;
    TypeCategory catalogue;
};
struct ChannelsFailed { static constexpr const char *name = "ChannelsFailed"; QString message; };

// The streams of one category, for whichever browser asked last. Screens ignore a success whose
// catalogue is not their own.
class ChannelsBloc
    : public TESSEL_STATE_HOLDER(StateHolderBase,
                                 StateHolder<ChannelsInitial, ChannelsLoading, ChannelsSuccess, ChannelsFailed>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one ChannelsBloc lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
    Q_PROPERTY(CatalogueListModel *channels READ channels CONSTANT)
    Q_PROPERTY(int catalogue READ catalogue NOTIFY stateEmitted)
    Q_PROPERTY(QString message READ message NOTIFY stateEmitted)
public:
    enum class Status { ChannelsInitial, ChannelsLoading, ChannelsSuccess, ChannelsFailed };
    Q_ENUM(Status)
    enum Catalogue { Live = int(TypeCategory::live), Movies = int(TypeCategory::movies), Series = int(TypeCategory::series) };
    Q_ENUM(Catalogue)

    explicit ChannelsBloc(IpTvApi &api, QObject *parent = nullptr);

    void add(GetChannels event);
    // An empty or undefined category id asks for the whole catalogue.
    Q_INVOKABLE void getChannels(const QVariant &categoryId, int catalogue);

    // The last successful list; screens check `catalogue` before drawing it.
    CatalogueListModel *channels() { return &m_channels; }
    Status status() const { return statusAs<Status>(); }
    int catalogue() const;
    QString message() const;

private:
    QCoro::Task<> run(GetChannels event);
    IpTvApi &m_api;
    CatalogueListModel m_channels;
};
