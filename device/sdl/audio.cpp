// The window back end's sound on SDL: tones as square waves queued to one audio device, opened at the first tone.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/sdl/audio.h"

#include <SDL.h>
#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <vector>

#include "device/platform.h"
#include "device/sdl/settings.h"

namespace {

struct Audio {
  bool tried = false;
  SDL_AudioDeviceID device = 0;
  int rate = 0;
  double until = 0;  // when the last tone has played out (0: the device is paused)
};

Audio audio;

#if !defined(_WIN32)
// ALSA reports a missing sound card on stderr, eight lines of it, before SDL hears of the failure.
// The game plays on silently without sound, so those lines are only noise: give ALSA a handler
// that drops them (SDL loads the same library, so the handler holds for SDL's use of it too).
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;  // no ALSA, nothing to say
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(DropAlsaMessage);
}
#else
void SilenceAlsa() {}  // Windows has no ALSA
#endif

void OpenAudio() {
  if (audio.tried) return;
  audio.tried = true;
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the game plays on silently
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  audio.rate = want.freq;
}

// A square wave like the PC speaker's, replacing whatever was still sounding.
void Sound(int frequency, double seconds) {
  if (audio.device) SDL_ClearQueuedAudio(audio.device);
  // Beyond hearing: silence.
  if (frequency < 20 || frequency > 20000 || seconds <= 0 || Settings().muted) return;
  OpenAudio();
  if (!audio.device) return;
  std::vector<Sint16> samples(static_cast<std::size_t>(seconds * audio.rate));
  double half = audio.rate / (2.0 * frequency);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<long>(i / half) % 2 ? -5000 : 5000;
  SDL_QueueAudio(audio.device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
  SDL_PauseAudioDevice(audio.device, 0);
  audio.until = PlatformNow() + seconds + 0.25;
}

}  // namespace

void PauseAudioWhenIdle() {
  if (audio.device && audio.until > 0 && PlatformNow() > audio.until) {
    SDL_PauseAudioDevice(audio.device, 1);
    audio.until = 0;
  }
}

void CloseAudio() {
  if (audio.device) SDL_CloseAudioDevice(audio.device);
  audio = Audio{};
}

void PlatformTone(int frequency, double seconds) { Sound(frequency, seconds); }

void PlatformToneStop() {
  if (audio.device) SDL_ClearQueuedAudio(audio.device);
}

void PlatformBell() { Sound(800, 0.25); }
