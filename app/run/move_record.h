// The run controller's record of a move that a batch read ahead of the cut
// (both engines).
#pragma once

#include <algorithm>
#include <cstring>

#include "app/services/control_point.h"
#include "config/state.h"
#include "nc/nc.h"
#include "work/work.h"

// What the run controller reads of the interpreter and of the run while it
// takes the results of a move's steps (or of a whole swept move), captured
// when the move was read and put back when its results are taken: a batch
// may hold moves that the interpreter read ahead of the cut.
struct MoveRecord {
  NcBlockState block;
  NcModalState modal;
  NcMove move;
  NcStepFlags flags;
  int rotation_state = 0;  // of the transform state: the rest is the interpreter's own
  NcBlockFlags block_flags;
  WorkPlacementState placement;
  NcAlarm alarm;
  int notes = 0, notes_dropped = 0;
  CutMoveInfo move_info;
  VolumeCorrection correction;
  double move_length = 0, step_length = 0, angle_step = 0;
  int pure_z = 0;
  double control_point[3] = {};

  void capture() {
    const RunState& r = run_state;
    block = nc_block_state;
    modal = nc_modal_state;
    move = nc_move;
    flags = nc_step_flags;
    rotation_state = nc_transform_state.rotation_state;
    block_flags = nc_block_flags;
    placement = work_placement;
    alarm = nc_alarm;
    notes = nc_run_notes.count;
    notes_dropped = nc_run_notes.dropped;
    move_info = cut_move_info;
    correction = volume_correction;
    move_length = r.move_length;
    step_length = r.step_length;
    angle_step = r.angle_step;
    pure_z = r.pure_z;
    std::memcpy(control_point, r.control_point, sizeof control_point);
  }
  void restore() const {
    RunState& r = run_state;
    nc_block_state = block;
    nc_modal_state = modal;
    nc_move = move;
    nc_step_flags = flags;
    nc_transform_state.rotation_state = rotation_state;
    nc_block_flags = block_flags;
    work_placement = placement;
    FILE* alarm_file = nc_alarm.alarm_file;  // the list stays open as it is
    nc_alarm = alarm;
    nc_alarm.alarm_file = alarm_file;
    // Notes are only ever added: those of the blocks read later go.
    nc_run_notes.count = std::min(nc_run_notes.count, notes);
    nc_run_notes.dropped = std::min(nc_run_notes.dropped, notes_dropped);
    cut_move_info = move_info;
    volume_correction = correction;
    r.move_length = move_length;
    r.step_length = step_length;
    r.angle_step = angle_step;
    r.pure_z = pure_z;
    app_set_control_point(control_point);
  }
};

