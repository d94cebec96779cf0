#pragma once
#include "3_logic/catalogue_list_model.h"

#include <QObject>
#include <QQmlEngine>

// Plays one live channel at once, full-screen, from a screen that has no preview of its own
// (search results, live favourites): the short live address of the current account with the
// stream-format extension, the channel's name ("" without one) as title, and the channel for
// the player's side list. The channel does not join the recents. Thread: UI.
//
// QML: `LiveChannelPlayer.play(model.get(row))`.
class LiveChannelPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static LiveChannelPlayer *instance();
    static LiveChannelPlayer *create(QQmlEngine *, QJSEngine *);

    // The player service's request number; 0 when nothing plays (no account, no stream id, or
    // an item that is not a live channel).
    Q_INVOKABLE static int play(const CatalogueItem &channel);

private:
    LiveChannelPlayer() = default;
};
