#!/usr/bin/env bash
# A session played in the real window under Xvfb with --record, keys typed ahead in bursts included,
# replayed by the headless runner: the same screens and the same score file bytes; then the same
# recording played back in the window with --play while other keys are typed, to the same end.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: record_replay_test.sh PATH/TO/vantorisk PATH/TO/vantorisk-replay
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/window.sh"
game=$(realpath "$1")
replay=$(realpath "$2")

begin_test "record/replay test"
on_fail() { [ -s "$work/session.keys" ] && { echo "--- the recording:" >&2; cat "$work/session.keys" >&2; }; }
need_tools "xvfb, xdotool, imagemagick" Xvfb xdotool import compare

start_xvfb 1280x1024
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/recorded" "$work/replayed" "$work/played"

launch_game() { exec "$game" "$@" >/dev/null 2>"$work/stderr"; }

# Waits up to `tries` tenths of a second until the window shows expected.png, scaled back to its size.
expect_window() {
  local name=$1 tries=$2
  window_shows_expected "$tries" && return 0
  cp "$work/expected.png" "$PWD/record-$name-expected.png"
  cp "$work/actual.png" "$PWD/record-$name-actual.png" 2>/dev/null || true
  fail "$name: the window differs from the runner's replay (see $PWD/record-$name-{expected,actual}.png)"
}

# The runner's last screen after the recording as it stands.
replay_recording() {
  rm -rf "$work/replayed" && mkdir "$work/replayed"
  "$replay" --data-dir "$work/replayed" --screenshot "$work/expected.png" --keys-file "$work/session.keys" \
    >"$work/replay.out" || fail "the runner refused the recording: $(cat "$work/replay.out")"
}

keys() { xdotool key --delay "$1" "${@:2}"; }
repeat() { local n=$1 key=$2; for _ in $(seq "$n"); do echo "$key"; done; }

# on_own_display COMMAND...: COMMAND on a display of its own (in a lane, waited for at the end).
on_own_display() {
  start_xvfb 1280x1024
  "$@"
}

# Ctrl+Break while the title's walker paces: the break screen keeps the walker where the break was
# noticed, and the replay must stop it at the same step (mode 7 compares sampled to 320 x 200).
break_on_title() {
  mkdir -p "$work/recorded" "$work/replayed"
  start_game --data-dir "$work/recorded" --record "$work/session.keys"
  sleep 1.3
  keys 0 ctrl+Pause
  sleep 0.5
  replay_recording
  grep -qx "ended: break" "$work/replay.out" || fail "the replay did not end with the break: $(cat "$work/replay.out")"
  expect_window title-break 50
  keys 0 x
  wait_for_exit "the game did not end after the break's key" "*Break*"
}
lane break on_own_display break_on_title

# The session, planned with the runner (the boards are the same on every run): typed ahead on the
# title, nine Downs and three Lefts onto a teleport, the rest of the path to the exit typed in one
# burst during its message, five Lefts onto a bomb with a Down typed ahead of its wait in the same
# burst, Escape (which ends the wait; the Down is the next board's first move, then Escape ends the
# game), a name with a letter beyond ASCII, the score list, the menu.
# Along the way the window is captured as it stands (shot), to be found again, in the same order,
# among the frames the runner presents.
mkdir "$work/shots"
shots=0
shot() {
  shots=$((shots + 1))
  timeout 10 import -window "$window" "$work/shots/$(printf %02d "$shots")-$1.png" 2>/dev/null || true
}
# At a line input the window draws the blinking cursor over the program's screen: captures go on (up
# to 30) until two differ in their white pixels, so both halves of the blink were seen however long
# each capture takes, and the one with the fewest is kept.
shot_at_prompt() {
  local best="" least="" most="" count i
  shots=$((shots + 1))
  for i in $(seq 30); do
    capture_window "$work/prompt-$i.png" || continue
    count=$(convert "$work/prompt-$i.png" -fill black +opaque white -fill white -opaque white -format '%[fx:mean*w*h]' info:)
    count=${count%.*}
    if [ -z "$least" ] || [ "$count" -lt "$least" ]; then least=$count best=$i; fi
    if [ -z "$most" ] || [ "$count" -gt "$most" ]; then most=$count; fi
    [ "$least" -lt "$most" ] && break
    sleep 0.1
  done
  [ -n "$best" ] || fail "no capture of the window at the prompt could be taken: $(cat "$work/capture.log")"
  [ "$least" -lt "$most" ] || fail "at the prompt ('$1') every capture had the same $most white pixels: the cursor did not blink in 30 captures"
  cp "$work/prompt-$best.png" "$work/shots/$(printf %02d "$shots")-$1.png"
}
start_game --data-dir "$work/recorded" --record "$work/session.keys"
sleep 1
keys 0 x 1 Down
keys 100 $(repeat 8 Down) $(repeat 3 Left)
sleep 0.7
shot teleport
keys 0 $(repeat 7 Left) Up Up Left Left
sleep 0.5
shot second-board
keys 0 $(repeat 5 Left) Down
sleep 0.5
shot bomb
keys 100 Escape Z o ediaeresis
# The prompt's shot waits for the game to have taken the whole name (each press is in the recording as
# soon as it is made): captures of a name still coming in differ in more than the cursor.
wait_until 100 "the recording to hold the ë typed" grep -q ' ë$' "$work/session.keys"
sleep 0.5
shot_at_prompt name
keys 100 Return 2
sleep 0.5
shot list
keys 100 x
replay_recording
expect_window menu 100
grep -q "^at:[0-9]*+[0-9.]* ë$" "$work/session.keys" || fail "the recording has no line for the ë typed"

# The farewell: the window's last screen, then the run ends by itself.
keys 0 4
sleep 0.3
replay_recording
grep -qx "ended: farewell" "$work/replay.out" || fail "the replay did not end with the farewell: $(cat "$work/replay.out")"
expect_window farewell 15
wait_for_exit "the game did not end after the farewell"
cmp "$work/replayed/scores.dat" "$work/recorded/scores.dat" || fail "the replay's score file differs"
mkdir "$work/transcript"
"$replay" --data-dir "$work/transcript" --transcript --keys-file "$work/session.keys" >"$work/transcript.txt"
for text in "text 1,1: Teleport!!!" "text 14,70:  100 " "text 1,1: You lose one live!!!" "text 1,35: HIGHSCORES"; do
  grep -qxF "$text" "$work/transcript.txt" || fail "the session never showed '$text'"
done
grep -q "Zo" "$work/recorded/scores.dat" || fail "the session saved no score"

presses=$(grep -c '^at:' "$work/session.keys")

# Every screen captured from the window is a frame the runner presented, in the same order.
mkdir "$work/framed"
"$replay" --data-dir "$work/framed" --frames "$work/frames" --keys-file "$work/session.keys" >/dev/null
frame_hashes=()
for frame in "$work"/frames/*.png; do frame_hashes+=("$(convert "$frame" rgb:- | md5sum | cut -d' ' -f1)"); done
after=-1
for captured in "$work"/shots/*.png; do
  name=$(basename "$captured" .png)
  hash=$(convert "$captured" -sample '640x480!' rgb:- | md5sum | cut -d' ' -f1)
  found=-1
  for ((i = after + 1; i < ${#frame_hashes[@]}; i++)); do
    [ "${frame_hashes[$i]}" = "$hash" ] && { found=$i; break; }
  done
  if [ "$found" -lt 0 ]; then
    cp "$captured" "$PWD/record-shot-$name.png"
    fail "the window's screen '$name' is not among the runner's frames after frame $after (see $PWD/record-shot-$name.png)"
  fi
  after=$found
done

# Played back in the window at its pace: keys typed meanwhile change nothing. It plays in a lane, beside the
# parts below, from copies of the recording, the runner's farewell and its score file (they write over them).
play_back() {
  mkdir -p "$work/played"
  start_game --data-dir "$work/played" --play "$work/session.keys"
  sleep 0.3
  keys 50 4 Escape 2 4
  expect_window playback 300
  wait_for_exit "the playback did not end after the farewell"
  cmp "$work/scores.dat" "$work/played/scores.dat" || fail "the playback's score file differs"
}
mkdir -p "$work/playback"
cp "$work/session.keys" "$work/expected.png" "$work/replayed/scores.dat" "$work/playback/"
lane playback on_own_display play_back

# The window's title says what drives it.
titled() {
  local name
  name=$(xdotool getwindowname "$window" 2>&1)
  [ "$name" = "$1" ] && return 0
  echo "it is '$name'" >&2
  return 1
}
title_is() {
  wait_until "$2" "the window's title to be '$1'" titled "$1"
}

# A recording played to its end hands over to the keyboard there: the game goes on from that moment,
# and a recording made meanwhile holds the played presses and then the typed ones, which the runner
# replays to the same score file. The part is the session's start, without its closing line.
grep -v ' Close$' "$work/session.keys" | head -n 8 >"$work/part.keys"
mkdir "$work/continued" "$work/continued-replayed"
start_game --data-dir "$work/continued" --play "$work/part.keys" --record "$work/continued.keys"
title_is "VANTORISK II — playing back $work/part.keys, recording" 20
title_is "VANTORISK II — played back $work/part.keys, the keyboard has taken over, recording" 100
keys 100 Escape Y Return
sleep 0.5
keys 100 4
wait_for_exit "the game did not end at the farewell after the keyboard took over"
"$replay" --data-dir "$work/continued-replayed" --keys-file "$work/continued.keys" >"$work/replay.out" ||
  fail "the runner refused the continued recording: $(cat "$work/replay.out")"
grep -qx "ended: farewell" "$work/replay.out" || fail "the continued recording did not replay to the farewell: $(cat "$work/replay.out")"
# The played presses come first, at their steps (their seconds are the playback's own).
steps() { sed -n 's/^\(at:[0-9]*\)+[0-9.]* /\1 /p' "$1"; }
[ "$(steps "$work/continued.keys" | head -n 6)" = "$(steps "$work/part.keys")" ] ||
  fail "the continued recording does not begin with the played presses"
cmp "$work/continued/scores.dat" "$work/continued-replayed/scores.dat" || fail "the continued recording's replay left another score file"
grep -q "^Y " "$work/continued/scores.dat" || fail "the keys typed after the playback saved no score"
start_game --data-dir "$work/played" --record "$work/session.keys"
title_is "VANTORISK II — recording" 20
kill -TERM "$game_pid"
wait "$game_pid" 2>/dev/null || true
# A control byte in the recording's name is shown as '?', never sent into the title bar.
cp "$work/part.keys" "$work/part"$'\t'"x.keys"
mkdir "$work/tabbed"
start_game --data-dir "$work/tabbed" --play "$work/part"$'\t'"x.keys"
title_is "VANTORISK II — played back $work/part?x.keys, the keyboard has taken over" 100
kill -TERM "$game_pid"
wait "$game_pid" 2>/dev/null || true

# Every press is on disk as soon as it is made: after SIGTERM (as closing the window) the recording
# ends with the window closing at its step, and the replay ends there on the window's screen; after
# SIGKILL the presses made so far are all there.
for signal in TERM KILL; do
  start_game --data-dir "$work/played" --record "$work/session.keys"
  keys 100 x 1 Down
  sleep 0.5
  replay_recording
  expect_window "before-sig$signal" 50
  kill -"$signal" "$game_pid"
  wait "$game_pid" 2>/dev/null || true
  lines=3 closes=0
  [ "$signal" = TERM ] && lines=4 closes=1
  [ "$(grep -c '^at:' "$work/session.keys")" -eq "$lines" ] ||
    fail "after SIG$signal the recording does not hold $lines lines (the three presses, then a close for SIGTERM)"
  [ "$(tail -1 "$work/session.keys" | grep -c ' Close$' || true)" -eq "$closes" ] ||
    fail "after SIG$signal the recording's last line is not what it should be"
  replay_recording
  grep -qx "ended: waiting for a key" "$work/replay.out" || fail "after SIG$signal the replay ended otherwise"
  [ "$(compare -metric AE "$work/expected.png" "$work/actual.png" null: 2>&1)" = "0" ] ||
    fail "after SIG$signal the replay ends on another screen than the window's last"
done

# A recording that cannot be read, or holds a bad line, or cannot be written: a message naming it,
# exit status 2, no window.
printf 'at:5 x\nat:7 Bogus\n' >"$work/bad.keys"
for flags in "--play $work/missing.keys" "--play $work/bad.keys" "--record $work/no/such/folder.keys"; do
  status=0
  timeout 10 "$game" $flags >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq 2 ] || fail "'$flags' exited with status $status, not 2"
  grep -qF "recording '$(shown "${flags#* }")'" "$work/stderr" || fail "'$flags' did not name the recording: $(cat "$work/stderr")"
done

for i in "${!lane_pids[@]}"; do
  wait "${lane_pids[$i]}" || fail "the part '${lane_names[$i]}' failed (above)"
done

echo "record/replay test: the break on the title, then $presses presses recorded; $shots captured screens" \
  "among the runner's ${#frame_hashes[@]} frames in order; the runner's replay and the window's playback showed the same menu" \
  "and farewell and left the same score file; SIGTERM and SIGKILL kept every press"
