// Start-up, the title with its walking figure, the main menu and the endings of a run.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/shell.h"

#include <new>

#include "device/device.h"
#include "device/failure.h"
#include "device/input.h"
#include "device/screen.h"
#include "game/game.h"
#include "scores/scores.h"

namespace {

// Live for the whole run.
ImageStore titleWalkerImage;
float titleX = 0;
float titleY = 0;
KeyCode menuChoice;

void ShowTitle() {
  SetScreenMode(7);
  DrawStarField(501, 319, 199);
  DrawWalkerPicture();
  CaptureImage(0, 0, 30, 30, titleWalkerImage);
  PutImageXor(0, 0, titleWalkerImage);
  titleX = 100;
  titleY = 70;
  LocateText(15, 15);
  PrintLine("VANTORISK II");
  for (int i = 0; i < 5; ++i) PrintLine("");
  PrintLine("              Version 1.0 ");
  PrintLine("   A game made by the Vantorisk team");
  PrintLine("              08\\04\\2002");
}

// The walker paces from 100 to 190 and back, one pixel per tone length, until a key comes:
// shown at 100 .. 189 going right and at 190 .. 101 going left.
void AnimateTitle() {
  float step = 1;
  for (;;) {
    if (!PollKey().IsEmpty()) return;  // the key ends the title and is not a menu choice
    PutImageXor(titleX, titleY, titleWalkerImage);
    TickDelay(32767, 0.7f);
    PutImageXor(titleX, titleY, titleWalkerImage);
    titleX = titleX + step;
    if (titleX == 190) step = -1;
    if (titleX == 100) step = 1;
  }
}

void DrawMenu() {
  ClearScreen();
  SetScreenMode(12);
  DrawStarField(1000, 639, 479);
  LocateText(12, 37);
  PrintLine("MENU");
  LocateText(14, 35);
  PrintLine("1 START");
  LocateText(15, 35);
  PrintLine("2 SCORES");
  LocateText(16, 35);
  PrintLine("3 CLEAR SCORES");
  LocateText(17, 35);
  PrintLine("4 QUIT");
}

void RunMenu() {
  for (;;) {
    DrawMenu();
    menuChoice = WaitKey();
    // Each test is made whatever the earlier ones found; no action changes the choice.
    if (menuChoice == CharKey('1')) PlayGame();
    if (menuChoice == CharKey('2')) ShowScores();
    if (menuChoice == CharKey('3')) ClearScores();
    if (menuChoice == CharKey('4')) return;
  }
}

void Farewell() {
  ClearScreen();
  NoteEnding();
  for (const char* line : kFarewellLines) PrintLine(line);
  // Departure: the farewell stays up for the game's two-second wait (a key press ends it sooner)
  // instead of the program ending at once: the DOS console kept it after the program ended, but a
  // window closes with the run and the player would see the menu vanish.
  try {
    SleepSeconds(2);
  } catch (const RunEnded&) {
    // The window was closed, or the key script ran out: the farewell has been shown.
  }
}

// The common tail of the failure and break endings: the prompt and one key press.
void HitAnyKey() {
  StopTone();
  PrintLine("");
  PrintText("Hit any key to return to system");
  AwaitKeyPress();
  PrintLine("");
}

// Starts the device layer. When it cannot start, its message alone on a line, no report and no prompt:
// false, the failure in `outcome`.
bool DeviceStarted(RunOutcome& outcome) {
  try {
    try {
      StartDevice();
    } catch (const std::bad_alloc&) {
      Fail("Out of memory");
    }
  } catch (const RunFailure& failure) {
    outcome = {RunOutcome::Failure, failure.message, failure.message, true};
    try {
      PrintLine(failure.message);
    } catch (const std::bad_alloc&) {
    }
    return false;
  }
  return true;
}

}  // namespace

RunOutcome RunProgram() {
  RunOutcome outcome;
  titleWalkerImage = ImageStore{};
  titleX = titleY = 0;
  menuChoice = KeyCode{};
  if (!DeviceStarted(outcome)) return outcome;
  try {
    try {
      EnsureScoreFile();
      ShowTitle();
      AnimateTitle();
      RunMenu();
      Farewell();
    } catch (const std::bad_alloc&) {
      // Memory ran out somewhere in the run: the report's "Out of memory", as for a failing operation.
      Fail("Out of memory");
    }
  } catch (const RunFailure& failure) {
    outcome.kind = RunOutcome::Failure;
    try {
      outcome.message = failure.message;
      outcome.report = failure.message + " in module " + kModuleName + " at address " + FormatAddress(failure.where);
      NoteEnding();
      PrintLine("");
      PrintLine(outcome.report);
      HitAnyKey();
    } catch (const RunEnded&) {
      // The key script ran out, or the window was closed, during the ending: nothing more to show.
    } catch (const std::bad_alloc&) {
      // Even the memory kept back for the ending ran out: the report stays as far as it was drawn.
    }
  } catch (const RunBreak&) {
    outcome = {RunOutcome::Break, "", "*Break*"};
    try {
      DiscardKeys();
      NoteEnding();
      PrintText("*Break*");
      HitAnyKey();
    } catch (const RunEnded&) {
    } catch (const std::bad_alloc&) {
    }
  } catch (const RunEnded&) {
    outcome = {RunOutcome::Ended, "", ""};
  }
  StopDevice();
  return outcome;
}
