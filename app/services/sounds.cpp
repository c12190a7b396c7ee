/*
 * Reads the wave files into sound_bank once and plays them from memory. Index i ties a name in
 * sound_names to the block that app_sound_block returns, so both lists must keep the same order.
 * Loading comes before playing; a block left empty is passed over in silence.
 */
#include "app/services/sounds.h"

#include "config/state.h"
#include "platform/files.h"
#include "platform/sound.h"

SoundBank sound_bank;

const char* const sound_names[SOUND_COUNT] = {
    "aircut1", "cutting1", "grinder1", "grinder2", "grindoff", "hake",  "hera1",    "hera2", "heraoku", "kanoku",
    "paper",   "paperoku", "pi",       "pokin",    "toolchg",  "press", "touch",    "welding", "weldoku", "workset",
};

// The only link from an index to a named member; an index outside 0 to 19 gives nullptr.
SoundBlock* app_sound_block(int index) {
  SoundBlock* blocks[SOUND_COUNT] = {
      &sound_bank.aircut1, &sound_bank.cutting1, &sound_bank.grinder1, &sound_bank.grinder2,
      &sound_bank.grindoff, &sound_bank.hake,    &sound_bank.hera1,    &sound_bank.hera2,
      &sound_bank.heraoku, &sound_bank.kanoku,   &sound_bank.paper,    &sound_bank.paperoku,
      &sound_bank.pi,      &sound_bank.pokin,    &sound_bank.toolchg,  &sound_bank.press,
      &sound_bank.touch,   &sound_bank.welding,  &sound_bank.weldoku,  &sound_bank.workset,
  };
  return (index >= 0 && index < SOUND_COUNT) ? blocks[index] : nullptr;
}

void app_load_sounds() {
  // With sound off, loaded stays 0, so a call after sound is switched on still reads the files.
  if (!app_state.sound_on || sound_bank.loaded == 1) return;
  // Set before reading, so a missing file is not searched for again on later calls.
  sound_bank.loaded = 1;
  for (int i = 0; i < SOUND_COUNT; ++i) {
    std::string name = std::string(sound_names[i]) + ".wav";
    std::string text;
    // Exactly these two places: the current folder, then the program folder.
    std::string found = plat_find_file(name);
    bool ok = !found.empty() && plat_read_file(found, &text);
    // The program folder is also tried when the first file was found but could not be read.
    if (!ok && !app_state.program_dir.empty()) {
      found = plat_find_file(plat_join_path(app_state.program_dir, name));
      ok = !found.empty() && plat_read_file(found, &text);
    }
    SoundBlock* b = app_sound_block(i);
    b->data.assign(text.begin(), text.end());
    // Discards whatever a failed read left in text, so present() is false for that block.
    if (!ok) b->data.clear();
  }
}

void app_free_sounds() {
  // The player was handed a pointer into a block's data, so playing stops before the memory goes.
  app_stop_sound(true);
  if (sound_bank.loaded != 1) return;
  for (int i = 0; i < SOUND_COUNT; ++i) {
    SoundBlock* b = app_sound_block(i);
    b->data.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    b->data.shrink_to_fit();
  }
}

void (*app_sound_observer)(const SoundBlock* block, int form) = nullptr;

// The observer is called before the present() test, so it hears of missing blocks too.
void app_play_sound_to_end(const SoundBlock& s) {
  if (app_sound_observer) app_sound_observer(&s, PLAT_SOUND_TO_END);
  if (s.present()) plat_sound_play(s.data.data(), s.data.size(), PLAT_SOUND_TO_END);
}
void app_play_sound(const SoundBlock& s) {
  if (app_sound_observer) app_sound_observer(&s, PLAT_SOUND_START);
  if (s.present()) plat_sound_play(s.data.data(), s.data.size(), PLAT_SOUND_START);
}
void app_play_sound_loop(const SoundBlock& s) {
  if (app_sound_observer) app_sound_observer(&s, PLAT_SOUND_LOOP);
  if (s.present()) plat_sound_play(s.data.data(), s.data.size(), PLAT_SOUND_LOOP);
}
void app_stop_sound(bool purge) {
  if (app_sound_observer) app_sound_observer(nullptr, -1);
  plat_sound_stop(purge);
}
void app_play_alarm_sound() { plat_sound_alarm(); }
