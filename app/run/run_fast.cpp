// The fast-engine run (commands 32881 and 32882): the block loop, pause,
// resume and abort of the normal run, with every move of a shape that the
// swept kernel knows cut whole in one call, and the others stepped through
// the per-step kernel on the UI thread (no worker pool, no result file, no
// optimised output, no limit log). A swept move after which the run stops
// (an alarm contact at a stop level) is put back and stepped instead, so
// that the run stops at the step where the per-step engine stops it.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "config/state.h"
#include "app/services/progress.h"
#include "app/run/move_record.h"
#include "app/run/run.h"
#include "config/controller.h"
#include "config/settings.h"
#include "config/tooltable.h"
#include "nc/nc.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "view/view.h"
#include "work/current_tool.h"
#include "work/work.h"

namespace {

// The tool stays above the work all the way (the air-move test of the stepping).
bool air_move() {
  const NcMove& mv = nc_move;
  const double lift = work_placement.work_offset[2] - current_tool.length_offset;
  return mv.move_start[2] + lift > work_grid.top_z && mv.move_end[2] + lift > work_grid.top_z;
}

double move_length() {
  const NcMove& mv = nc_move;
  if (nc_block_state.motion == NC_ARC_CW || nc_block_state.motion == NC_ARC_CCW) return mv.arc_length;
  double s = 0;
  for (int k = 0; k < 3; ++k) s += mv.move_delta[k] * mv.move_delta[k];
  return std::sqrt(s);
}

}  // namespace

int app_begin_fast_run(PlatWindow window, int command) {
  RunState& r = run_state;
  if (app_state.progress_on) app_start_progress_for_source(window, app_state.nc_path, "加工状況", "Cutting");
  work_save_backup();
  r.run_mode = command - 32879;
  return 1;
}

int app_fast_run_mode(int command) {
  const int mode = command - 32879;
  return mode == RUN_SKIP || mode == RUN_SHOW_RESULT ? mode : RUN_SHOW_RESULT;
}

intptr_t app_run_fast_simulation(PlatWindow window, int command) {
  if (app_run_inside) return 0;
  if (command != CMD_FAST_RUN_SKIP && command != CMD_FAST_RUN_SHOW_RESULT) return 0;
  if (work_grid.state == WORK_NONE) return 0;
  RunState& r = run_state;
  // A paused normal run is not continued by a fast command.
  if (r.paused && r.run_mode > 0 && !r.fast_engine) return 0;
  if (!r.fast_engine) {
    r.fast_engine = 1;
    cut_compute_clearance_radii();  // no clearances for the fast engine
  }
  app_run_simulation(window, command);
  // Ended (or never begun): the normal clearances come back; a pause keeps the engine.
  if (!r.paused || r.run_mode == 0) app_end_fast_run();
  return 0;
}

void app_end_fast_run() {
  if (!run_state.fast_engine) return;
  run_state.fast_engine = 0;
  cut_compute_clearance_radii();
}

namespace {

// What the fast engine does with the current move.
enum FastPath { PATH_STEPS, PATH_SKIP, PATH_SWEEP };

FastPath fast_path() {
  RunState& r = run_state;
  if (r.run_mode >= RUN_TOOL_TIP_PATH || !nc_move_sweepable()) return PATH_STEPS;
  if (define_settings.ignore_g00 && nc_block_state.motion == NC_RAPID) return PATH_SKIP;
  if (air_move() && (nc_block_state.motion <= NC_LINEAR || nc_modal_state.plane_axes[2] == 2))
    return PATH_STEPS;  // the air state is kept there
  r.move_length = move_length();
  if (!(r.move_length >= controller_def.increment_tolerance) || !std::isfinite(r.move_length)) return PATH_SKIP;
  return PATH_SWEEP;
}

// The move's points and its data for the swept kernel.
void sweep_prefix() {
  RunState& r = run_state;
  const NcMove& mv = nc_move;
  std::memcpy(r.previous_point, mv.move_start, sizeof r.previous_point);
  app_set_control_point(mv.move_end);
  nc_fill_cut_move_info();
}

// The run controller's part after a move was swept: RUN_GO_ON or RUN_END.
int after_sweep(PlatWindow window) {
  RunState& r = run_state;
  app_update_move_state();
  if (r.run_mode == RUN_SKIP) app_run_redraw_step(r.move_state == MOVE_ALARM);
  if (r.move_state == MOVE_ALARM && app_collect_interference_kinds()) return RUN_END;
  // The key is read only for a window (no backend poll while workers cut).
  if (window != 0 && app_run_abort_key_down(window)) {
    app_abort_running_run();
    return RUN_END;
  }
  return RUN_GO_ON;
}

// The run may end at the next move that cuts for a reason the swept kernel
// does not see: a cut with the spindle stopped under its check, an overload
// already noted.
bool cut_may_end_run() {
  const RunState& r = run_state;
  return (r.spindle_check >= 1 && nc_modal_state.spindle_dir == 0) || r.overload;
}

// The current move swept whole on its own (split over the workers where it is large enough).
// A sweep after which the run stops is put back and the move stepped
// instead: the stepping stops at the step where the per-step engine stops,
// with the nodes up to there cut as it cuts them.
int sweep_alone(PlatWindow window) {
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  const int32_t swept = cut_sweep_move_kept(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch,
                                            run_state.run_mode, cut_may_end_run() ? 1 : 0);
  nc_take_swept_arc_sign();
  if (swept < 0) return app_run_move_steps(window);  // an arc over the extreme of its circle
  if (app_cut_stops_run() && cut_sweep_put_back()) return app_run_move_steps(window);
  return after_sweep(window);
}

// A block of a batch of moves: the move that began it or one that the
// interpreter read ahead.
enum BatchItemKind {
  ITEM_NO_MOVE,  // a block without a move to cut
  ITEM_SKIP,     // a move the fast engine passes over
  ITEM_AIR,      // a move the stepping takes without cutting
  ITEM_SWEPT,    // a move of the batch
};
struct BatchItem {
  MoveRecord record;
  BatchItemKind kind = ITEM_NO_MOVE;
  int index = -1;        // the batch's move (ITEM_SWEPT)
  bool checked = false;  // the block loop's tests before the block were made
};
struct FastBatch {
  std::vector<BatchItem> items;
  // The state after the last block read into the batch, for the blocks
  // read after it.
  MoveRecord after;
  // The block read after the batch's last item that the batch could not
  // take (a move that does not fit, or one the swept kernel does not take):
  // the state after its preparation, taken when its turn comes.
  MoveRecord next;
  bool has_next = false;
  bool held = false;  // a block that must wait was read after the items
  bool keep = false;  // the run may end inside the batch for a reason the kernel does not see

  void clear() {
    items.clear();
    has_next = held = keep = false;
  }
};
FastBatch fast_batches[2];

// Blocks one batch reads at most (with the blocks that carry no move).
constexpr size_t MAX_BATCH_ITEMS = 2048;

// Adds the current move (prefix done) to the batch: 1 when added.
int add_current_move() {
  const WorkLayers& L = work_layers;
  const WorkGrid& g = work_grid;
  const int added = cut_moves_add(L.z, L.attr, L.line, g.nx, g.ny, g.last_col, g.last_row, g.pitch, run_state.run_mode);
  nc_take_swept_arc_sign();
  return added;
}

// Reads blocks ahead of the cut into batch b, doing the block loop's work
// on each up to the cut, until a block must wait, a move does not fit or
// the batch is full. Then what may end the run inside the batch that the
// kernel does not see: a cut with the spindle stopped under its check, an
// overload already noted.
// carry: the move that did not fit into the batch before (its state before
// the fast engine's part) is the first one read, as the block loop would
// take it after that batch.
void read_ahead_moves(FastBatch& b, PlatWindow window, const MoveRecord* carry) {
  const int mode = run_state.run_mode;
  while (b.items.size() < MAX_BATCH_ITEMS && app_run_may_read_ahead() && cut_moves_possible(mode)) {
    int prepared = RUN_MOVE;
    if (carry) {
      carry->restore();
      cut_result.direction = CUT_DIR_NONE;
      tool_need_stats.pending = 1;
    } else {
      app_run_read_block();
      prepared = app_run_prepare_move(window, true);
      if (prepared == RUN_BLOCK_WAITS || prepared == RUN_END) {
        app_run_hold_read_block();
        b.held = true;
        break;
      }
    }
    BatchItem it;
    if (prepared == RUN_MOVE) {
      // The state before the fast engine's part: a move that the batch
      // cannot take starts from it.
      b.next.capture();
      const FastPath path = fast_path();
      if (path == PATH_SKIP) {
        it.kind = ITEM_SKIP;
      } else if (path == PATH_STEPS) {
        if (!app_run_move_cuts_nothing()) {
          b.has_next = true;
          break;
        }
        it.kind = ITEM_AIR;
      } else {
        sweep_prefix();
        if (add_current_move() <= 0) {
          b.has_next = true;
          break;
        }
        it.kind = ITEM_SWEPT;
        it.index = cut_moves_count() - 1;
      }
    }
    it.record.capture();
    b.items.push_back(std::move(it));
    if (!carry) ++app_run_moves_read_ahead;
    carry = nullptr;
  }
  b.after.capture();
  b.keep = cut_may_end_run();
}

// A key that the block loop's tests read with a window (abort, stop, Tab)
// is down: the batch after the current one then waits until the current one
// is taken, so that the tests before its first block see the key.
bool run_keys_down(PlatWindow window) {
  if (window == 0) return false;
  const RunState& r = run_state;
  return plat_key_down(r.abort_key) || plat_key_down(r.stop_key) || plat_key_down(PLAT_VK_TAB);
}

// Takes the blocks of batch b (the one cut last) in program order; last:
// no block follows in this call (the caller finishes the last one).
// RUN_GO_ON or RUN_END.
int take_batch(FastBatch& b, PlatWindow window, bool last) {
  // Without a copy of the batch's nodes the run cannot end inside the
  // batch: no move of it can raise an alarm, and the abort key is read
  // between batches only (the blocks of a batch take milliseconds), as in a
  // run on one worker where the key came down a little later.
  const PlatWindow take_window = cut_moves_undoable() ? window : 0;
  int taken = -1;  // the last move of the batch whose results were taken
  for (size_t m = 0; m < b.items.size(); ++m) {
    BatchItem& it = b.items[m];
    // The block loop's tests before the block, then the block as the block
    // loop hands it on.
    if (!it.checked && app_run_block_checks(take_window) == RUN_END) {
      cut_moves_end_after(taken);
      app_run_drop_read_block();
      return RUN_END;
    }
    it.record.restore();
    if (!it.checked) {
      cut_result.direction = CUT_DIR_NONE;
      if (it.kind == ITEM_NO_MOVE) continue;
      tool_need_stats.pending = 1;
    }
    int outcome = RUN_GO_ON;
    if (it.kind == ITEM_AIR) {
      outcome = app_run_move_steps(take_window);
    } else if (it.kind == ITEM_SWEPT) {
      std::memcpy(run_state.previous_point, nc_move.move_start, sizeof run_state.previous_point);
      cut_moves_take(it.index);
      taken = it.index;
      if (app_cut_stops_run() && cut_moves_undoable()) {
        // The run stops in this move: it is stepped instead (see sweep_alone),
        // and the later moves are swept again over what the steps left
        // should the stepping go on after all.
        cut_moves_step_instead(it.index);
        outcome = app_run_move_steps(take_window);
        if (outcome != RUN_END) cut_moves_sweep_after(it.index);
      } else {
        cut_moves_place_marks(it.index);
        outcome = after_sweep(take_window);
      }
    }
    if (outcome == RUN_END) {
      cut_moves_end_after(taken);
      app_run_drop_read_block();
      return RUN_END;
    }
    if (m + 1 < b.items.size() || !last) app_run_finish_move();
  }
  return RUN_GO_ON;
}

// Sweeps the current move and the moves read ahead of it in batches over
// the workers, and takes their results in program order. While the workers
// cut a batch, the next blocks are read into the next batch.
int sweep_batches(PlatWindow window) {
  FastBatch* a = &fast_batches[0];
  FastBatch* b = &fast_batches[1];
  const int mode = run_state.run_mode;
  for (;;) {
    // The current move goes to the stepping, is passed over, or begins a batch.
    const FastPath path = fast_path();
    if (path == PATH_STEPS) return app_run_move_steps(window);
    if (path == PATH_SKIP) return RUN_GO_ON;
    sweep_prefix();
    if (app_state.pump_enabled) app_pump_messages();
    if (!cut_moves_possible(mode) || !app_run_may_read_ahead()) return sweep_alone(window);
    cut_moves_begin();
    a->clear();
    const int added = add_current_move();
    if (added < 0) return app_run_move_steps(window);
    if (added == 0) return sweep_alone(window);  // a move too large for a batch
    {
      BatchItem first;
      first.kind = ITEM_SWEPT;
      first.index = 0;
      first.checked = true;
      first.record.capture();
      a->items.push_back(std::move(first));
    }
    read_ahead_moves(*a, window, nullptr);
    cut_moves_start(a->keep);
    for (int round = 1;; ++round) {
      b->clear();
      // A move that did not fit into this batch begins the next one, unless
      // it cannot be swept in a batch: it then has its own turn after this
      // batch (see below).
      const bool carry = a->has_next && !run_keys_down(window);
      if ((!a->has_next || carry) && !a->held && cut_moves_possible(mode) && app_run_may_read_ahead()) {
        // The next batch is read while the workers cut this one. No message
        // is dispatched meanwhile: nothing may look at the grid.
        const int pump = app_state.pump_enabled;
        app_state.pump_enabled = 0;
        cut_moves_begin();
        read_ahead_moves(*b, window, carry ? &a->next : nullptr);
        app_state.pump_enabled = pump;
        if (carry && !b->items.empty()) a->has_next = false;
      }
      // A batch that cannot end the run has the next one queued behind it,
      // so that the workers go on to it without a pause, and is taken while
      // they cut it. Messages wait meanwhile: every so many batches the next
      // starts after the pump instead.
      const bool early = cut_moves_can_queue() && !b->items.empty() && (!app_state.pump_enabled || round % 64 != 0);
      if (early) cut_moves_queue(b->keep);
      cut_moves_finish();
      const bool more = a->has_next || !b->items.empty() || b->has_next;
      if (take_batch(*a, window, !more) == RUN_END) return RUN_END;
      if (b->items.empty()) {
        FastBatch& t = a->has_next ? *a : *b;
        if (!t.has_next) return RUN_GO_ON;  // the end, or a block that waits
        // The move after the batch: the block loop's tests, then its own turn.
        if (app_run_block_checks(window) == RUN_END) {
          app_run_drop_read_block();
          return RUN_END;
        }
        t.next.restore();
        cut_result.direction = CUT_DIR_NONE;
        tool_need_stats.pending = 1;
        break;
      }
      // The next batch's turn: the state the interpreter left after reading it.
      b->after.restore();
      if (!early) {
        if (app_state.pump_enabled) app_pump_messages();
        cut_moves_start(b->keep);
      }
      std::swap(a, b);
    }
  }
}

}  // namespace

int app_run_fast_move(PlatWindow window) {
  if (cut_moves_possible(run_state.run_mode) && app_run_may_read_ahead()) return sweep_batches(window);
  const FastPath path = fast_path();
  if (path == PATH_STEPS) return app_run_move_steps(window);
  if (path == PATH_SKIP) return RUN_GO_ON;
  sweep_prefix();
  if (app_state.pump_enabled) app_pump_messages();
  return sweep_alone(window);
}
