/*
 * Parses RIFF/WAVE blocks in memory and plays them through ALSA on one background thread; a build
 * without ALSA support still parses them but plays nothing. Starting and stopping both run under
 * player_mutex and first end the previous thread through stop_locked, so at most one player
 * exists. The player itself never takes the mutex: it watches stop_flag between writes. The alarm
 * builds its own wave block and goes through the same play path.
 */
#include "platform/sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#ifdef MILVEX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Starts off: nothing plays until plat_sound_set_enabled(true).
bool enabled = false;
std::mutex player_mutex;
std::thread player;
std::atomic<bool> stop_flag{false};

#ifdef MILVEX_HAVE_ALSA
// Plays on the player thread; returns when done or stopped.
void play_on_device(PlatWaveFormat wave, bool loop) {
  snd_pcm_t* pcm = nullptr;
  // Opening without blocking makes a busy device fail at once; blocking mode is then restored so
  // that each write waits for room.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  snd_pcm_nonblock(pcm, 0);
  snd_pcm_format_t format = wave.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(wave.channels),
                         static_cast<unsigned>(wave.rate), 1, 100000) < 0) {
    snd_pcm_close(pcm);
    return;
  }
  // Bytes per frame, e.g. 2 channels of 16 bits give 4; a trailing part of a frame is not played.
  size_t frame = static_cast<size_t>(wave.channels) * static_cast<size_t>(wave.bits / 8);
  size_t frames = wave.size / frame;
  do {
    size_t at = 0;
    while (at < frames && !stop_flag) {
      // Small pieces keep a stop quick: 1024 frames at 22050 Hz last about 46 ms.
      size_t n = std::min<size_t>(frames - at, 1024);
      snd_pcm_sframes_t w = snd_pcm_writei(pcm, wave.data + at * frame, n);
      // A successful recovery returns 0, so `at` stays put and the same frames are written again.
      if (w < 0) w = snd_pcm_recover(pcm, static_cast<int>(w), 1);
      if (w < 0) {
        // Also ends a looping sound; the next stop_locked clears the flag.
        stop_flag = true;
        break;
      }
      at += static_cast<size_t>(w);
    }
  } while (loop && !stop_flag);
  // Drop discards what the device still holds, drain waits until it has been heard.
  if (stop_flag) {
    snd_pcm_drop(pcm);
  } else {
    snd_pcm_drain(pcm);
  }
  snd_pcm_close(pcm);
}
#else
void play_on_device(PlatWaveFormat, bool) {}
#endif

// The caller holds player_mutex. The flag is cleared only after the join, or the player could miss
// it. A thread that finished by itself is joined too, since assigning to a joinable std::thread
// terminates the program.
void stop_locked() {
  stop_flag = true;
  if (player.joinable()) player.join();
  stop_flag = false;
}

}  // namespace

bool plat_parse_wave(const uint8_t* block, size_t size, PlatWaveFormat* out) {
  *out = PlatWaveFormat{};
  if (!block || size < 12 || memcmp(block, "RIFF", 4) != 0 || memcmp(block + 8, "WAVE", 4) != 0) return false;
  size_t p = 12;
  bool have_fmt = false;
  while (p + 8 <= size) {
    uint32_t len = le32(block + p + 4);
    const uint8_t* body = block + p + 8;
    size_t avail = size - (p + 8);
    if (memcmp(block + p, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) return false;
      if (le16(body) != 1) return false;  // PCM only
      out->channels = le16(body + 2);
      out->rate = static_cast<int>(le32(body + 4));
      out->bits = le16(body + 14);
      have_fmt = true;
    } else if (memcmp(block + p, "data", 4) == 0) {
      if (!have_fmt) return false;
      out->data = body;
      out->size = std::min<size_t>(len, avail);
      return out->channels >= 1 && out->channels <= 8 && out->rate > 0 && (out->bits == 8 || out->bits == 16);
    }
    // Chunks are padded to an even length: len 5 advances 8 + 5 + 1 = 14 bytes.
    size_t step = 8 + static_cast<size_t>(len) + (len & 1);
    if (step > size - p) break;
    p += step;
  }
  return false;
}

void plat_sound_play(const uint8_t* block, size_t size, PlatSoundForm form) {
  std::lock_guard<std::mutex> lock(player_mutex);
  // Comes before the checks, so a null or unreadable block still ends the current sound.
  stop_locked();
  if (!enabled || !block) return;
  PlatWaveFormat wave;
  if (!plat_parse_wave(block, size, &wave)) return;
  bool loop = form == PLAT_SOUND_LOOP;
  player = std::thread(play_on_device, wave, loop);
  // The mutex stays held during this join, so other play and stop calls wait for the sound's end.
  if (form == PLAT_SOUND_TO_END) player.join();
}

void plat_sound_stop(bool) {
  std::lock_guard<std::mutex> lock(player_mutex);
  stop_locked();
}

void plat_sound_alarm() {
  // A short falling two-tone beep, made once.
  static std::vector<uint8_t> wave = [] {
    // 22050 / 5 = 4410 mono frames, 0.2 seconds; with the 44-byte header the block has 8864 bytes.
    const int rate = 22050, frames = rate / 5;
    std::vector<uint8_t> w(44 + frames * 2);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) w[at + i] = (v >> (8 * i)) & 255; };
    auto put16 = [&](size_t at, uint16_t v) { w[at] = v & 255; w[at + 1] = v >> 8; };
    memcpy(w.data(), "RIFF", 4);
    put32(4, static_cast<uint32_t>(w.size() - 8));
    memcpy(w.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(w.data() + 36, "data", 4);
    put32(40, static_cast<uint32_t>(frames * 2));
    for (int i = 0; i < frames; ++i) {
      double f = i < frames / 2 ? 880.0 : 660.0;
      double fade = 1.0 - static_cast<double>(i) / frames;
      auto s = static_cast<int16_t>(9000.0 * fade * std::sin(2 * M_PI * f * i / rate));
      put16(44 + static_cast<size_t>(i) * 2, static_cast<uint16_t>(s));
    }
    return w;
  }();
  plat_sound_play(wave.data(), wave.size(), PLAT_SOUND_TO_END);
}

void plat_sound_set_enabled(bool on) {
  if (!on) plat_sound_stop(true);
  enabled = on;
}
bool plat_sound_enabled() { return enabled; }
