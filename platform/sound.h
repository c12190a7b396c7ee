// Playing wave data from memory. The player never blocks the caller except in
// the "to its end" form; a new sound replaces the one playing. Without a sound
// device (or while playing is switched off, as in tests and automatic mode)
// everything is silent and returns at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatWaveFormat {
  int channels = 0;
  int rate = 0;             // frames per second
  int bits = 0;             // 8 or 16
  const uint8_t* data = nullptr;  // the sample bytes inside the block
  size_t size = 0;          // bytes of sample data
};
// Reads the header of a RIFF/WAVE block holding PCM data. False for anything
// else (or a header that claims more data than the block holds: the data is
// cut to what is there).
bool plat_parse_wave(const uint8_t* block, size_t size, PlatWaveFormat* out);

enum PlatSoundForm {
  PLAT_SOUND_TO_END = 0,  // returns when the sound has played
  PLAT_SOUND_START = 1,   // returns at once
  PLAT_SOUND_LOOP = 2,    // returns at once, repeats until stopped
};
// Plays the block (a whole wave file in memory; it must stay alive while it
// plays). A null block stops the sound.
void plat_sound_play(const uint8_t* block, size_t size, PlatSoundForm form);
// Stops the playing sound (purge: also drop what the device still holds).
void plat_sound_stop(bool purge = false);
// The system's alarm sound, to its end.
void plat_sound_alarm();

void plat_sound_set_enabled(bool enabled);
bool plat_sound_enabled();
