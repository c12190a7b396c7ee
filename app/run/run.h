// The run room (app/run/): the run controller (set-up and block loop in
// run_setup, move steps in run_step, pause, resume, abort and end in run_end,
// the fast engine, simulation plug-in runs, what a run shows), the lock-step
// barrier between instances (sync.h), the definition-file watcher that waits
// for a run's end (watcher.h) and the menu states a run and the settings set
// (menus.h). It opens dialogs only through the dialogs' entry points
// (app_run_modal_dialog) and uses no command, pane or window code.
//
// The run controller: a run command machines the work with the selected NC
// program block by block (set-up and block loop), divides every move into
// steps for the per-step kernel with the load and interference checks (move
// stepping), and pauses, resumes, aborts and ends the run.
//
// A run lives on the UI thread inside the handler of its command. It pauses by
// returning to the message loop with its state kept (RunState.paused marks the
// held line, timer 5 armed); the posted command 32773 + run mode continues it.
// While the handler is on the stack (app_run_inside) the throttled pump may
// dispatch messages: a second run command is then ignored and the commands
// that would change the grids, the definition files or the NC program are
// refused (app_run_blocks_command).
#pragma once

#include <cstdint>
#include <string>

#include "app/services/control_point.h"
#include "platform/handles.h"

constexpr uintptr_t APP_PAUSE_TIMER = 5;

// Outcome of one pass of the block loop or one move.
enum RunOutcome { RUN_GO_ON = 0, RUN_PAUSE = 1, RUN_END = 2 };
// Inside the block loop: no block was read in this pass; the block's move is
// ready to be stepped; a block read ahead of the cut must wait for the moves
// before it.
enum RunBlockOutcome { RUN_NO_BLOCK = 3, RUN_MOVE = 4, RUN_BLOCK_WAITS = 5 };

// 1 while the run handler is on the stack (a running run, not a paused one).
extern int app_run_inside;
// 1 while a run is running or paused.
int app_run_active();
// 1 while a run is active or still ending: the definition files are not
// read again then (the watcher waits for the end of the run).
int app_run_holds_definitions();

// ---- Set-up and block loop ------------------------------------------------------------

// Handler of the run commands 32774..32778 and 32831 (the fresh run, or the
// continuation of a paused one). Returns 0.
intptr_t app_run_simulation(PlatWindow window, int command);
// Runs of the fast engine (32881, 32882) and of a simulation plug-in (32941..32943).
intptr_t app_run_fast_simulation(PlatWindow window, int command);
intptr_t app_run_plugin_simulation(PlatWindow window, int command);
// The set-up of a fresh run; 0 when the command ends with nothing changed.
int app_begin_run(PlatWindow window, int command);
// One pass of the block loop: RUN_GO_ON, RUN_PAUSE (the held line waits) or RUN_END.
int app_run_next_block(PlatWindow window, int command);
// The tests before the next block is read (abort key, stop key, stop modes,
// waits, synchronisation): RUN_GO_ON to read and step it, RUN_NO_BLOCK,
// RUN_PAUSE or RUN_END.
int app_run_block_checks(PlatWindow window);
// Reads and steps the next block of the interpreter.
void app_run_read_block();
// What the block loop does with the block just stepped before its move is
// stepped (tool change, presets, transforms, classification): RUN_GO_ON when
// the block has no move to step, RUN_END, or RUN_MOVE. ahead: the block was
// read ahead of the cut; RUN_BLOCK_WAITS when it must wait (nothing done).
int app_run_prepare_move(PlatWindow window, bool ahead);
// Steps the prepared move and finishes the block: RUN_GO_ON or RUN_END.
int app_run_step_prepared_move(PlatWindow window);
// The end of a block's move: the interference entry of its logged contacts.
void app_run_finish_move();
// Moves whose steps joined a batch read ahead of the cut, since start-up.
extern int64_t app_run_moves_read_ahead;
// 1 when the block loop may read blocks ahead of the cut (app/run/run_step.cpp).
int app_run_may_read_ahead();
// 1 when a block read ahead is the next block; it becomes the current one.
int app_run_take_read_block();
// The block just read ahead waits for the moves before it: its state is
// kept for app_run_take_read_block. app_run_drop_read_block forgets it (the
// run ends before it).
void app_run_hold_read_block();
void app_run_drop_read_block();
// 1 when app_run_move_steps would cut nothing of the current move (a move
// in the air, too short, or an ignored G00).
int app_run_move_cuts_nothing();
// Opens the NC program of a run: through the selected reader plug-in (its
// tool and start point are taken) or as the program file.
void app_open_run_program();
// Closes it again: the reader plug-in's CLOSE, or the program file.
void app_close_run_program();
// The tool change or preparation of the current block (NcBlockState.tool_no set).
void app_run_tool_change(PlatWindow window);

// ---- Move stepping and checks --------------------------------------------------------

// Steps the current move (NcMove.move_start .. move_end) through the kernel.
// RUN_GO_ON, or RUN_END when a stop is due (the caller ends the run).
int app_run_move_steps(PlatWindow window);
// 1 when a contact of the last step must stop the run.
int32_t app_check_interference_stop();
// Records the pause-and-log contacts of the last step: 0 log and go on, 1 stop.
int32_t app_collect_interference_kinds();
// 1 when the run's window has the focus (never without a window).
bool app_run_window_in_front(PlatWindow window);
// The abort key polled during a run: down with the window in front and no
// lock-step configured, or a stop signal has arrived (which needs no window
// in front).
bool app_run_abort_key_down(PlatWindow window);
// The number of steps of a move of the given length; never below 1, and 1
// for a move step that is not a positive finite length.
int app_move_step_count(double move_length, double move_step, int scribing, double diameter);

// The move state (and its sound) after a cut of a step or of a whole move.
void app_update_move_state();
// 1 when the last cut (a step or a whole move) is an alarm contact: the
// move state app_update_move_state gives it is MOVE_ALARM.
int app_cut_is_alarm();
// 1 when the last cut is an alarm contact that stops the run (what
// app_collect_interference_kinds would answer after it); records nothing.
int app_cut_stops_run();

// ---- Fast engine ---------------------------------------------------------------------------

// Commands 32881 and 32882: a run whose moves are swept whole where the swept
// kernel knows their shape. Returns 0.
intptr_t app_run_fast_simulation(PlatWindow window, int command);
// The by-command set-up of a fresh fast run (progress, undo copy, run mode).
int app_begin_fast_run(PlatWindow window, int command);
// The run mode of a fast command (2 or 3).
int app_fast_run_mode(int command);
// Cuts the current move in a fast run: RUN_GO_ON, or RUN_END when a stop is due.
int app_run_fast_move(PlatWindow window);
// Leaves the fast engine (end or abort of a fast run): the normal clearances return.
void app_end_fast_run();

// ---- Pause, resume, abort and end ------------------------------------------------------

intptr_t app_pause_run(PlatWindow window);
// Timer 5 of a paused run.
void app_timer_paused_run(PlatWindow window);
// The G key and the GO cell: continue a paused run (nothing while a wait is pending).
void app_resume_run(PlatWindow window);
// The abort key (by_key 1) or the ESC cell (0) while a run is paused.
void app_abort_run(PlatWindow window, int by_key);
// The abort key polled during a run: marks the run as stopped (the caller ends it).
// After a stop signal it ends the run as the signal's: the run-log line says
// so, the job fails, its work is not saved and its optimised output is dropped.
void app_abort_running_run();
// 1 once a stop signal (SIGTERM, SIGINT, SIGHUP) has arrived: every place that
// polls the abort key ends the run for it as well, in any run mode.
int app_stop_signalled();
// Once after a stop signal: the run-log line and standard error say that the
// program was ended by it (a run that the signal ended has said so already),
// and the job fails. 1 when the signal has been noted (now or before).
int app_note_stop_signal();
// An optimised run (or the job of one) that stopped at the current line
// before the end of its program: the run-log line and standard error say so,
// naming the cutting data that holds the moves up to there ("" none); the
// work is not saved, and an unattended job fails.
void app_log_optimised_run_cut_short(const std::string& cutdata_path);
// The end of a run.
void app_end_run(PlatWindow window);
// The effective work offset at the interpreter reset of the current run.
extern double app_run_start_offset[3];
// Ends a paused run without waiting for anybody (the end of an unattended
// batch, closing the window): the workers are stopped and the files closed.
void app_finish_paused_run(PlatWindow window);

// ---- What the run shows (app/run/run_view.cpp) -------------------------------------------------

// The status line with the block just stepped, in run modes 1 and 2, at the
// display's pace (the next frame shows it when this one is not due).
void app_run_show_block();
// The positions panel after a step of a drawing run mode, at the display's pace.
void app_run_show_step_positions();
// Draws at once what the steps and blocks gathered for the next frame (a
// pause, the end of the run).
void app_run_show_pending();
// The status line with the current block, shown at once (any run mode).
void app_run_paint_status();
void app_run_paint_stop_cells();
void app_run_paint_positions(int force);
// After a step of a drawing run mode: the changed region of the work and,
// with the tool display on, the tool at the control point, gathered and drawn
// at the display's pace; at_once (an alarm) draws everything gathered now.
void app_run_redraw_step(int at_once);
// The tool at the point: its area refreshed from the off-screen image, or
// (as_figure) only the projected figure drawn over the window.
void app_run_refresh_tool(const double pos[3], int as_figure);
// Re-projects the grid, renders the whole work into the off-screen image and
// shows it with the tool and the axis indicator; with_panel paints the side
// panel first (the Tab key, the periodic re-render).
void app_run_render_view(int with_panel);
// Path drawing shown at most every 100 ms (the paths go straight to the window).
void app_run_show_view_throttled();
// The command bar and the tool window (when shown) paint, each followed by 100 ms.
void app_run_paint_attached_windows();
void app_repaint_tool_window();
// The view and panels at the end of a run: re-projected, fully rendered and painted at once.
void app_run_show_result(PlatWindow window);

// ---- Commands while a run is active ----------------------------------------------------

// 1 when the window procedure must not execute this command now: a run
// command while the handler is on the stack, or a command that would replace
// the grids, the definition files or the NC program while a run is active or
// paused (a message says so, except for the ignored run commands).
int app_run_blocks_command(PlatWindow window, int command);
// The window's close request while a run is active: 1 when the close waits
// for the running handler to return (it is repeated then), 0 when the window
// may close now (a paused run is ended first).
int app_run_defer_close(PlatWindow window);
