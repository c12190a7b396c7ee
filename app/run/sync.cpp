// The lock-step barrier, the MAPFILE hand-over and their hooks in the run.
#include "app/run/sync.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "config/state.h"
#include "app/run/run.h"
#include "app/services/progress.h"
#include "app/services/shell.h"
#include "app/services/title.h"
#include "nc/nc.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/window.h"

// Every byte of the lock-step block has one writer at a time (its instance,
// the leader while releasing, outside programs for the control byte), so
// single-byte atomic loads and stores are all the protocol needs.
uint8_t sync_load(const SyncBlock* b, int index) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(b->bytes[index])).load(std::memory_order_acquire);
}

void sync_store(SyncBlock* b, int index, uint8_t value) {
  std::atomic_ref<uint8_t>(b->bytes[index]).store(value, std::memory_order_release);
}

void sync_clear_block(SyncBlock* b) {
  for (int i = 0; i < static_cast<int>(sizeof b->bytes); ++i) sync_store(b, i, 0);
}

int32_t sync_leader_slot_in(const SyncBlock* b, int total) {
  for (int i = 0; i < total; ++i)
    if (sync_load(b, i) != SYNC_SLOT_ABSENT) return i;
  return 0;
}

int32_t sync_others_arrived_in(const SyncBlock* b, int total, int own) {
  for (int i = 0; i < total; ++i) {
    if (i == own) continue;
    const uint8_t s = sync_load(b, i);
    if (s != SYNC_SLOT_ARRIVED && s != SYNC_SLOT_HOLDING && s != SYNC_SLOT_ABSENT) return 0;
  }
  return 1;
}

int32_t sync_others_holding_in(const SyncBlock* b, int total, int own) {
  for (int i = 0; i < total; ++i) {
    if (i == own) continue;
    const uint8_t s = sync_load(b, i);
    if (s != SYNC_SLOT_HOLDING && s != SYNC_SLOT_ABSENT) return 0;
  }
  return 1;
}

namespace {

// The leader releases every participant (itself included) and goes on.
int32_t release_all(SyncBlock* b, int total, int own) {
  for (int i = 0; i < total; ++i)
    if (sync_load(b, i) != SYNC_SLOT_ABSENT) sync_store(b, i, SYNC_SLOT_RELEASED);
  sync_store(b, own, SYNC_SLOT_FREE);
  return SYNC_GO_ON;
}

}  // namespace

int32_t sync_poll_barrier(SyncBlock* b, int total, int own) {
  if (total < 1 || total > SYNC_MAX_PARTICIPANTS || own < 0 || own >= total) return SYNC_GO_ON;
  const uint8_t c = sync_load(b, total);
  // An ended run ends every instance at its barrier, whatever its slot says:
  // a holding instance would otherwise wait for a peer that left. This one
  // counts as arrived, so that a peer still polling sees it there.
  if (c == SYNC_CONTROL_END) {
    sync_store(b, own, SYNC_SLOT_ARRIVED);
    return SYNC_END;
  }
  const uint8_t s = sync_load(b, own);
  const bool leader = sync_leader_slot_in(b, total) == own;
  switch (s) {
    case SYNC_SLOT_FREE:
      sync_store(b, own, SYNC_SLOT_ARRIVED);
      return SYNC_POLL_AGAIN;
    case SYNC_SLOT_RELEASED:
      sync_store(b, own, SYNC_SLOT_FREE);
      return SYNC_GO_ON;
    case SYNC_SLOT_ARRIVED:
      if (!sync_others_arrived_in(b, total, own)) return SYNC_POLL_AGAIN;
      if (c == SYNC_CONTROL_HOLD) {
        sync_store(b, own, SYNC_SLOT_HOLDING);
        return SYNC_POLL_AGAIN;
      }
      return leader ? release_all(b, total, own) : SYNC_POLL_AGAIN;
    case SYNC_SLOT_HOLDING:
      if (!sync_others_holding_in(b, total, own)) return SYNC_POLL_AGAIN;
      if (c == SYNC_CONTROL_HOLD) return SYNC_HOLD;
      return leader ? release_all(b, total, own) : SYNC_POLL_AGAIN;
    default:
      // 9 (or a stray value) in the own slot: an outside program took this
      // instance out; it waits until its slot is given back.
      return SYNC_POLL_AGAIN;
  }
}

int32_t sync_wait_barrier_on(SyncBlock* b, int total, int own, int (*give_up)()) {
  for (uint32_t polls = 0;; ++polls) {
    const int32_t r = sync_poll_barrier(b, total, own);
    if (r != SYNC_POLL_AGAIN) return r;
    if (give_up && (polls & 1023) == 1023 && give_up()) {
      // This instance leaves: every synchronised run ends at its barrier.
      sync_store(b, own, SYNC_SLOT_ARRIVED);
      sync_store(b, total, SYNC_CONTROL_END);
      return SYNC_END;
    }
    // Peers are other processes: yield at first, then wait a millisecond per
    // poll so that a long wait does not keep a processor busy.
    if (polls < 4096) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- This instance --------------------------------------------------------------------

PlatShm app_sync_memory;

SyncBlock* sync_block() {
  if (sync_settings.mode != SYNC_LOCKSTEP || !app_sync_memory.base || app_sync_memory.size < sizeof(SyncBlock)) return nullptr;
  return static_cast<SyncBlock*>(app_sync_memory.base);
}

StepBlock* sync_step_block() {
  if (sync_settings.mode != SYNC_MAPFILE || !app_sync_memory.base || app_sync_memory.size < sizeof(StepBlock)) return nullptr;
  return static_cast<StepBlock*>(app_sync_memory.base);
}

void sync_report_refused_settings() {
  const SyncSettings& s = sync_settings;
  if (!s.refused) return;
  const std::string line =
      plat_format("[Sync] SYNC TOTAL=%d, SYNC NO=%d", s.refused_total, s.refused_number) +
      app_text(" - The lock-step setting does not fit (SYNC TOTAL 1 to 8, SYNC NO at most SYNC TOTAL); "
               "running without synchronisation.",
               " - 同期の設定が範囲外のため（SYNC TOTAL は 1～8、SYNC NO は SYNC TOTAL 以下）、同期せずに実行します");
  app_log_warning_line(line);
}

int sync_lockstep_active() { return sync_block() != nullptr; }
int sync_mapfile_active() { return sync_step_block() != nullptr; }

int32_t sync_leader_slot() {
  const SyncBlock* b = sync_block();
  return b ? sync_leader_slot_in(b, sync_settings.total) : 0;
}

int32_t sync_others_arrived(int own) {
  const SyncBlock* b = sync_block();
  return b ? sync_others_arrived_in(b, sync_settings.total, own) : 1;
}

int32_t sync_others_holding(int own) {
  const SyncBlock* b = sync_block();
  return b ? sync_others_holding_in(b, sync_settings.total, own) : 1;
}

namespace {

int cut_short = SYNC_NOT_CUT_SHORT;  // why the barrier ended this run

// The time limit of an unattended run's wait at the barrier (steady clock);
// none while deadline_set is false.
bool deadline_set = false;
std::chrono::steady_clock::time_point deadline;

// While waiting at the barrier the window stays alive through the throttled
// pump, and the abort key is the way out when a peer never arrives; nobody
// presses it in an unattended run, which gives up at its time limit.
int barrier_give_up() {
  if (app_state.pump_enabled) app_pump_messages();
  if (deadline_set && std::chrono::steady_clock::now() >= deadline) {
    cut_short = SYNC_PEER_NOT_ARRIVED;
    return 1;
  }
  if (!plat_key_down(run_state.abort_key) && !app_stop_signalled()) return 0;
  cut_short = SYNC_ABORTED_HERE;
  return 1;
}

int32_t load_request(const StepBlock* s) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(s->request)).load(std::memory_order_acquire);
}

void store_request(StepBlock* s, int32_t v) {
  std::atomic_ref<int32_t>(s->request).store(v, std::memory_order_release);
}

}  // namespace

int32_t sync_wait_barrier() {
  SyncBlock* b = sync_block();
  if (!b) return SYNC_GO_ON;
  deadline_set = plat_unattended() && sync_settings.barrier_timeout > 0;
  if (deadline_set) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(sync_settings.barrier_timeout);
  const int32_t r = sync_wait_barrier_on(b, sync_settings.total, sync_settings.number, barrier_give_up);
  deadline_set = false;
  if (r == SYNC_END && cut_short == SYNC_NOT_CUT_SHORT) cut_short = SYNC_PEER_ENDED;
  return r;
}

int sync_cut_short_reason() { return cut_short; }

// ---- Hooks of the run controller ------------------------------------------------------

void sync_run_started() {
  run_state.sync_result = SYNC_GO_ON;
  cut_short = SYNC_NOT_CUT_SHORT;
  if (SyncBlock* b = sync_block()) sync_clear_block(b);
  // The title is not rebuilt while a MAPFILE request is outstanding.
  app_title_sync_active = sync_mapfile_active();
}

void sync_before_block(int unattended, int* end_run) {
  RunState& r = run_state;
  if (sync_lockstep_active()) {
    r.sync_result = sync_wait_barrier();
    if (r.sync_result == SYNC_HOLD) r.stop_requested = 1;
    else if (r.sync_result == SYNC_END) *end_run = 1;
    return;
  }
  // Unattended runs hand their blocks over too: the peer, not a person,
  // acknowledges them, and the start-up driver waits for the run's end.
  (void)unattended;
  if (sync_mapfile_active() && !r.optimise_output) {
    // The block goes to the peer at the pause (when its line is known).
    r.wait_pending = 1;
    r.stop_requested = 1;
  }
}

void sync_at_pause() {
  StepBlock* s = sync_step_block();
  if (!s || !run_state.wait_pending) return;
  s->nc_line = nc_block_state.line_no;
  s->position_x = run_state.control_point[0];
  s->position_y = run_state.control_point[1];
  s->position_z = run_state.control_point[2];
  // The request goes last, so the peer sees the block's facts with it.
  store_request(s, STEP_READY);
}

int sync_may_resume() {
  RunState& r = run_state;
  if (sync_settings.mode == SYNC_MAPFILE && r.wait_pending) {
    const StepBlock* s = sync_step_block();
    if (s && load_request(s) != STEP_ACKNOWLEDGED) return 0;
    r.wait_pending = 0;
    return 1;
  }
  if (r.sync_result == SYNC_HOLD) {
    const SyncBlock* b = sync_block();
    if (b && sync_load(b, sync_settings.total) == SYNC_CONTROL_HOLD) return 0;
    r.sync_result = SYNC_GO_ON;
    return 1;
  }
  return 0;
}

void sync_at_resume() {
  SyncBlock* b = sync_block();
  if (!b) return;
  if (sync_load(b, sync_settings.number) == SYNC_SLOT_HOLDING) sync_store(b, sync_settings.total, SYNC_CONTROL_RUN);
  run_state.sync_result = SYNC_GO_ON;
}

void sync_at_abort() {
  if (SyncBlock* b = sync_block()) {
    sync_store(b, sync_settings.number, SYNC_SLOT_ARRIVED);
    sync_store(b, sync_settings.total, SYNC_CONTROL_END);
  }
  if (StepBlock* s = sync_step_block()) store_request(s, STEP_ENDED);
  run_state.sync_result = SYNC_GO_ON;
}

void sync_at_end() {
  if (SyncBlock* b = sync_block()) {
    sync_store(b, sync_settings.number, SYNC_SLOT_ARRIVED);
    sync_store(b, sync_settings.total, SYNC_CONTROL_END);
  }
  StepBlock* s = sync_step_block();
  if (s && !run_state.optimise_output) store_request(s, STEP_ENDED);
  run_state.sync_result = SYNC_GO_ON;
}
