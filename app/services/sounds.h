// The machine-shop sounds: twenty wave files read whole into memory once and
// played from there, so no sound needs a file access in the middle of a run.
// Every player first tests app_state.sound_on; the player itself is silent in
// automatic mode, in tests and without a sound device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SoundBlock {
  std::vector<uint8_t> data;  // the whole wave file; empty when it could not be read
  bool present() const { return !data.empty(); }
};

struct SoundBank {
  SoundBlock aircut1, cutting1, grinder1, grinder2, grindoff, hake, hera1, hera2, heraoku, kanoku, paper,
      paperoku, pi, pokin, toolchg, press, touch, welding, weldoku, workset;
  int loaded = 0;  // 1 once the files were read; never reset
};
extern SoundBank sound_bank;

constexpr int SOUND_COUNT = 20;
// The names without ".wav", in the bank's order.
extern const char* const sound_names[SOUND_COUNT];
SoundBlock* app_sound_block(int index);

// Reads the wave files (bare name in the current folder, else the program
// folder) when sound is on and they were not read yet.
void app_load_sounds();
// Releases the blocks at shut-down (the playing sound is stopped first).
void app_free_sounds();

// The four forms of playing; a missing block plays nothing.
void app_play_sound_to_end(const SoundBlock& s);
void app_play_sound(const SoundBlock& s);
void app_play_sound_loop(const SoundBlock& s);
void app_stop_sound(bool purge = false);
// Told of every sound asked for (the block and its PlatSoundForm) and of
// every stop (null, -1), whether or not a device plays it; for tests.
extern void (*app_sound_observer)(const SoundBlock* block, int form);
// The system's alarm sound, to its end.
void app_play_alarm_sound();
