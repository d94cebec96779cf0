#pragma once
#include <chrono>
#include <string>

namespace demo {

class Panel;

// Faults of single channels, for a player that must cope with one bad stream or guide among
// good ones (the switches of panel.h act on all of them):
//
//   /__control/live-drop?stream=ID&after=MS&mode=close|stall
//       the live stream of channel ID, once served for MS milliseconds, ends its connection
//       (close) or keeps it and sends nothing more (stall); streams already playing count too
//   /__control/guide?stream=ID[&delay=MS][&body=JSON]
//       the short guide of channel ID answers after MS milliseconds, with JSON (the whole
//       reply) instead of its own programmes when given
//   /__control/stream-faults?clear=1
//       ends every rule above
void registerStreamFaultRoutes(Panel &panel);

enum class LiveDrop { none, close, stall };
// What the live stream of `streamId` does now, having been served for `served`.
LiveDrop liveDropFor(const std::string &streamId, std::chrono::steady_clock::duration served);

struct ScriptedGuide
{
    int delayMs{0};
    bool hasBody{false};
    std::string body;
};
// The rule for the short guide of `streamId`, if any.
bool scriptedGuideFor(const std::string &streamId, ScriptedGuide &out);

} // namespace demo
