// Cutter radius compensation (G41/G42/G40): offset elements, the corner test,
// corner moves, intersections of offset elements, the two step variants (plain
// and PRE READ) and the radius-offset alarm list "alarm.txt".
//
// The records live in nc/nc.h (CutterComp with its block records, offset
// elements and corner queues).
#pragma once

#include "nc/nc.h"

// ---- Geometry (nc/comp_geom.cpp) ------------------------------------------------

// One element handed to the intersection routines: kind 1 line, 2 G02 arc, 3 G03 arc.
struct NcCompSegment {
  int kind = 1;
  double start[3] = {}, end[3] = {}, centre[3] = {};
  double radius = 0;
};
// Up to two candidates; t1 and t2 are the parameters on the first and second element.
struct NcCompIntersection {
  int count = 0;
  double t1[2] = {}, t2[2] = {};
  double point[2][3] = {};
  int status = 0;  // 0; -1 no candidate lies on both elements; -2 the elements cannot meet
};

// nc_offset_block (nc/nc.h) leaves its element in cutter_comp.computed; the
// radius is nc_modal_state.radius_comp_value.
// The block record of the block in nc_move.
NcCompBlock nc_comp_block_from_move();
// Sets cutter_comp.outer_corner from the previous and the current block record.
void nc_test_comp_corner();
// Plane tangent of a block at its end (at_end 1) or start (0).
void nc_comp_tangent(const NcCompBlock& block, int at_end, int a, int b, double out[2]);
// Corner polygon from p1 to p2 around centre with radius r and direction (2 G02,
// 3 G03); 1 to 3 points, the last one p2. Returns the number of points.
int nc_compute_arc_corners(const double p1[3], const double p2[3], const double centre[3], double r,
                           int direction, int a, int b, int n, double out[NC_CORNER_MOVES][3]);
// Intersections of two elements in the plane (a, b), n interpolated.
void nc_intersect_elements(const NcCompSegment& e1, const NcCompSegment& e2, int a, int b, int n,
                           NcCompIntersection* out);
void nc_intersect_line_line(const NcCompSegment& e1, const NcCompSegment& e2, int a, int b, int n,
                            NcCompIntersection* out);
void nc_intersect_line_arc(const NcCompSegment& line, const NcCompSegment& arc, int a, int b, int n,
                           NcCompIntersection* out);
void nc_intersect_arc_arc(const NcCompSegment& e1, const NcCompSegment& e2, int a, int b, int n,
                          NcCompIntersection* out);
// The parameter of a point on an element (0 start, 1 end).
double nc_comp_parameter(const NcCompSegment& e, const double point[3], int a, int b);
// The segment of an offset element.
NcCompSegment nc_comp_segment(const NcCompElement& e);
// Recomputes an arc element's radius, direction and length at one end after that
// end was moved to a new point with the sweep scaled by `factor`.
void nc_comp_trim_arc_end(NcCompElement* e, int at_end, const double point[3], double factor, int a, int b);

// ---- Corner resolution and history (nc/comp.cpp) ---------------------------------

// Shifts the history and stores the block in nc_move with cutter_comp.computed.
void nc_save_block_state_a();
// The step's move becomes the current programmed block (without offset).
void nc_restore_block_state_a();
// The step's move becomes the previous block's offset element.
void nc_restore_block_state_b();
// The step's move becomes the current block's offset element.
void nc_restore_arc_state();
// Resolves the corner between the previous and the current block: trims the
// elements, or queues the corner moves (into `queue`; nullptr = the step's
// cycle-element queue). Returns 1 when corner moves were queued.
int nc_resolve_comp_corner(NcCornerQueue* queue);
// Loads an offset element as the step's move, with its block's line number.
void nc_comp_load_element(const NcCompElement& e, int line_no);

// ---- The step branches ---------------------------------------------------------

// The step branches nc_comp_start_up, nc_comp_step_block and
// nc_step_block_lookahead, and the run controller's tests nc_is_lookahead_busy
// and nc_is_move_deferred, are declared in nc/nc.h.
// Moves the pending corner queue to the working queue.
void nc_load_comp_moves();
// Serves the next working corner move as the step's move; 0 when none.
int nc_pop_comp_move();

// The input ended while compensating without PRE READ: the delayed offset
// element (and the normal-axis moves held after it) go to the step's cycle
// queue, so that the run ends after them; compensation is then off.
void nc_comp_end_of_input();

// ---- Alarm list ----------------------------------------------------

// Writes one interference entry for the current block (opening "alarm.txt" first).
void nc_write_interference_entry();
// The interference entries not yet taken, oldest first: 1 with the entry's
// line and compensation radius, 0 when none is left. The run takes them after
// each step, so that an unattended run can say them where it says its alarms.
int nc_take_interference_entry(int* line_no, double* radius);
// Closes the alarm list at the end of a run: the list replaces "alarm.txt"
// only when it was written whole (0 when it could not be).
int nc_close_alarm_list();
// Empties the compensation state, its queues and the look-ahead buffer.
void nc_reset_comp();
