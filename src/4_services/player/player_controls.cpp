/*
 * Stateless helpers that the full-screen player's QML calls as a singleton. Key presses go through
 * decideKey, and keyAction repackages the result for QML. The remaining functions turn raw values
 * into the text, speed, volume, track label, live address or side-list row that the player shows
 * or uses next.
 */
#include "4_services/player/player_controls.h"

#include "3_logic/catalogue_list_model.h"
#include "4_services/stream_urls.h"

#include <cmath>

PlayerControls::KeyDecision PlayerControls::decideKey(int key, bool overlayVisible, bool live)
{
    switch (key) {
    // Media keys act the same whether the overlay is shown or not.
    case Qt::Key_MediaTogglePlayPause:
        return {TogglePlayPause, true};
    case Qt::Key_MediaPlay:
        return {Play, true};
    case Qt::Key_MediaPause:
        return {Pause, true};
    case Qt::Key_AudioForward:
        return {SeekForward, true};
    case Qt::Key_AudioRewind:
        return {SeekBackward, true};
    default:
        break;
    }

    if (!overlayVisible) {
        // The first press on a hidden overlay only brings it back, so a stray key never
        // pauses or leaves; arrows are the exception because the user cannot see buttons.
        switch (key) {
        // With the overlay hidden on a live stream, Left and Right only bring the overlay back; on
        // other streams they seek directly.
        case Qt::Key_Left:
            return {live ? ShowOverlay : SeekBackward, true};
        case Qt::Key_Right:
            return {live ? ShowOverlay : SeekForward, true};
        case Qt::Key_Up:
            return {VolumeUp, true};
        case Qt::Key_Down:
            return {VolumeDown, true};
        default:
            return {ShowOverlay, true};
        }
    }

    switch (key) {
    case Qt::Key_Space:
        return {TogglePlayPause, true};
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return {Close, true};
    default:
        // Return and arrows belong to the focused button and to focus movement.
        return {RestartTimer, false};
    }
}

QVariantMap PlayerControls::keyAction(int key, bool overlayVisible, bool live)
{
    const KeyDecision decision = decideKey(key, overlayVisible, live);
    // The action goes out as a plain int, which QML compares with the PlayerControls.Action enum
    // values.
    return {{QStringLiteral("action"), int(decision.action)}, {QStringLiteral("consumed"), decision.consumed}};
}

QString PlayerControls::formatDuration(double seconds)
{
    // NaN, infinity, zero and negative inputs all give "0:00". Fractions are cut off, not rounded:
    // 3725.9 gives 3725 s, which is 1 h, 2 min and 5 s, so "1:02:05".
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(secs));
    return QStringLiteral("%1:%2").arg(minutes).arg(two(secs));
}

double PlayerControls::nextSpeed(double rate)
{
    // The matches are exact, so a rate such as 1.3 or 0.5 falls through to 1.0.
    if (rate == 1.0)
        return 1.25;
    if (rate == 1.25)
        return 1.5;
    if (rate == 1.5)
        return 2.0;
    return 1.0;
}

QString PlayerControls::speedLabel(double rate)
{
    // 'g' with 15 digits drops trailing zeros, so 2 becomes "2" and then "2.0x". An exponent form
    // such as "1e-07" gets no ".0" added.
    QString text = QString::number(rate, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

double PlayerControls::stepVolume(double volume, double delta)
{
    return std::clamp(volume + delta, 0.0, 100.0);
}

double PlayerControls::toggleMuteVolume(double volume)
{
    // Any value of zero or below, negatives included, gives full volume.
    return volume > 0 ? 0.0 : 100.0;
}

QString PlayerControls::trackLabel(const QVariantMap &track, const QString &fallback)
{
    const QString lang = track.value(QStringLiteral("lang")).toString();
    if (!lang.isEmpty())
        return lang;
    const QString title = track.value(QStringLiteral("title")).toString();
    return title.isEmpty() ? fallback : title;
}

QString PlayerControls::zapAddress(const QString &streamId)
{
    const std::optional<StreamAccount> account = StreamAccount::current();
    if (!account)
        return {};
    if (streamId.isEmpty())
        return {};
    return StreamUrls::live(*account, streamId).value_or(QString());
}

int PlayerControls::neighbourRow(const CatalogueListModel *channels, const QString &streamId, const QString &name,
                                 int step)
{
    // A null model counts as having no rows, so the result is -1.
    const int count = channels ? channels->count() : 0;
    if (count < 2 || step == 0)
        return -1;
    int current = -1;
    // The first row whose id matches wins. The name search below runs only when no id matched.
    for (int row = 0; row < count && current < 0 && !streamId.isEmpty(); ++row)
        if (channels->get(row).itemId() == streamId)
            current = row;
    for (int row = 0; row < count && current < 0 && !name.isEmpty(); ++row)
        if (channels->get(row).name() == name)
            current = row;
    // With no current row, step 1 gives row 0 and step 3 gives row 2. A negative step counts from
    // the end: step -1 with 5 rows gives (-1 % 5 + 5) % 5 = 4, the last row.
    if (current < 0)
        return step > 0 ? (step - 1) % count : ((step % count) + count) % count;
    // Adding count before the second modulo keeps negative sums in range: current 0, step -1,
    // count 5 gives 4.
    return ((current + step) % count + count) % count;
}

QStringList PlayerControls::pictureModes()
{
    // Built once. nextPictureMode walks these positions in order and wraps after "4:3" back to
    // "Original".
    static const QStringList names{QStringLiteral("Original"), QStringLiteral("Fill"), QStringLiteral("Zoom"),
                                   QStringLiteral("16:9"), QStringLiteral("4:3")};
    return names;
}
