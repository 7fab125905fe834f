// The one script player: when each press of a script is due, and giving it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/script.h"

#include "device/failure.h"

bool ScriptDone(const ScriptPlayer& player) { return player.next >= player.script.events.size(); }

double ScriptDueAt(const ScriptPlayer& player, const InputPosition& position, double until, ScriptPace pace) {
  const ScriptEvent& event = player.script.events[player.next];
  if (event.step < 0) return player.origin + event.time;
  auto step = static_cast<std::uint64_t>(event.step);
  if (step > position.step) return kNotAtThisStep;
  if (step < position.step || pace == ScriptPace::AtOnce || !position.waiting) return kDueNow;
  // A press that ended a timed wait comes before the wait runs out, even on a slower clock.
  double at = position.since + event.time;
  return at < until ? at : until;
}

void PostNextPress(ScriptPlayer& player, void (*post)(const KeyPress&)) {
  const ScriptEvent& event = player.script.events[player.next++];
  if (event.step >= 0) player.origin = PlatformNow();
  if (event.close) throw RunEnded{};
  post(event.press);
}

bool PostDuePresses(ScriptPlayer& player, const InputPosition& position, double until, ScriptPace pace,
                    void (*post)(const KeyPress&)) {
  bool posted = false;
  while (!ScriptDone(player) && ScriptDueAt(player, position, until, pace) <= PlatformNow()) {
    PostNextPress(player, post);
    posted = true;
  }
  return posted;
}
