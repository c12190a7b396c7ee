// Instance synchronisation: several instances machine their programs in
// lock-step, block by block, through a small named shared block that outside
// programs may hold or release (mode SYNC); or every block's line number and
// control point go to an outside program that acknowledges each one (mode
// MAPFILE). Both pause the run through the normal pause and let timer 5
// resume it. The mapping itself is created at start-up (app_sync_memory).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/settings.h"
#include "platform/shm.h"

// The lock-step block: one state byte per participating instance (index =
// slot), then the control byte at offset SYNC TOTAL.
struct SyncBlock {
  uint8_t bytes[SYNC_MAX_PARTICIPANTS + 1];
};
static_assert(sizeof(SyncBlock) == 9, "the lock-step block holds 9 bytes");

enum SyncSlotState : uint8_t {
  SYNC_SLOT_FREE = 0,      // not yet at the barrier of its next block
  SYNC_SLOT_RELEASED = 1,  // released by the leader
  SYNC_SLOT_ARRIVED = 2,
  SYNC_SLOT_HOLDING = 3,
  SYNC_SLOT_ABSENT = 9,    // not participating (written by outside programs only)
};

enum SyncControl : uint8_t { SYNC_CONTROL_RUN = 0, SYNC_CONTROL_HOLD = 1, SYNC_CONTROL_END = 2 };

// Barrier results.
enum SyncBarrierResult : int32_t {
  SYNC_POLL_AGAIN = -1,  // sync_poll_barrier only: not decided yet
  SYNC_GO_ON = 0,
  SYNC_HOLD = 3,
  SYNC_END = 4,
};

// The per-block record of mode MAPFILE (little-endian, 120 bytes).
struct StepBlock {
  int32_t request;   // 1 a block is ready, 0 acknowledged by the peer, 2 the run ended
  int32_t nc_line;   // line number of the block
  double position_x; // control point before the block
  double position_y;
  double position_z;
  uint8_t reserved[88];  // never written by the system
};
static_assert(sizeof(StepBlock) == 120, "the step block holds 120 bytes");
static_assert(offsetof(StepBlock, position_x) == 8, "positions follow the two ints");

enum StepRequest : int32_t { STEP_ACKNOWLEDGED = 0, STEP_READY = 1, STEP_ENDED = 2 };

// ---- The barrier on a given block (each process maps the block itself) -----------------

// First slot (0 .. total-1) that is not 9; 0 when all are.
int32_t sync_leader_slot_in(const SyncBlock* b, int total);
// 1 when every slot but own is 2, 3 or 9.
int32_t sync_others_arrived_in(const SyncBlock* b, int total, int own);
// 1 when every slot but own is 3 or 9.
int32_t sync_others_holding_in(const SyncBlock* b, int total, int own);
// One poll of the barrier for slot own: SYNC_POLL_AGAIN, or the result.
int32_t sync_poll_barrier(SyncBlock* b, int total, int own);
// Polls until the barrier decides. give_up (may be null) is asked now and
// then; when it returns non-zero this instance ends the synchronised runs
// (control byte 2) and SYNC_END is returned.
int32_t sync_wait_barrier_on(SyncBlock* b, int total, int own, int (*give_up)());
// Clears the block (every slot free, control run).
void sync_clear_block(SyncBlock* b);
// Byte accessors (atomic, as the block is shared by processes).
uint8_t sync_load(const SyncBlock* b, int index);
void sync_store(SyncBlock* b, int index, uint8_t value);

// ---- This instance's block (app_sync_memory, sync_settings) -------------------------

// The shared block of instance synchronisation, mapped at start-up
// (app_create_sync_mapping) by [Sync] SYNC MODE and SHARE NAME.
extern PlatShm app_sync_memory;

// The mapped block of the mode, or nullptr (another mode, or no mapping).
SyncBlock* sync_block();
StepBlock* sync_step_block();
// 1 in mode SYNC with a mapped block; 1 in mode MAPFILE with a mapped block.
int sync_lockstep_active();
int sync_mapfile_active();
int32_t sync_leader_slot();
int32_t sync_others_arrived(int own);
int32_t sync_others_holding(int own);
// The per-block barrier of this instance: 0 go on, 3 hold, 4 end. While it
// waits the throttled pump keeps the window alive; the abort key leaves it
// (ending all synchronised runs), and so does an unattended run's time limit
// ([Sync] SYNC TIMEOUT).
int32_t sync_wait_barrier();

// Why the barrier ended the present run (reset when a run starts).
enum SyncCutShort { SYNC_NOT_CUT_SHORT = 0, SYNC_PEER_ENDED = 1, SYNC_PEER_NOT_ARRIVED = 2, SYNC_ABORTED_HERE = 3 };
int sync_cut_short_reason();

// At start-up: when the settings switched a lock-step setting off because it
// does not fit ([Sync] SYNC TOTAL outside 1..8, SYNC NO above it), one line
// says so on standard error and in the run log.
void sync_report_refused_settings();

// ---- Hooks of the run controller --------------------------------------------------

// A normal or fast run starts: the lock-step block is cleared.
void sync_run_started();
// Before each block, after the stop and wait-file tests. Mode SYNC: the
// barrier (hold requests the pause, end ends the run: *end_run = 1). Mode
// MAPFILE (not in optimised runs): requests the pause that hands the block to
// the peer; an unattended run, which never pauses, hands nothing over. Does
// nothing in other modes.
void sync_before_block(int unattended, int* end_run);
// The run pauses: in mode MAPFILE with a request due, the block's line number
// and the control point before it are written and request = 1.
void sync_at_pause();
// Timer 5 of a paused run: 1 when the synchronisation lets the run resume now
// (the peer acknowledged; a hold was released or ended).
int sync_may_resume();
// G or the GO cell: a holding instance releases the hold for all.
void sync_at_resume();
// The abort of a paused run: all synchronised runs end; the peer is told.
void sync_at_abort();
// The end of a run (not for optimised runs in mode MAPFILE).
void sync_at_end();
