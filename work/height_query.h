// Read-only questions about the material, answered without cutting: is there
// material above a height inside a rapid's XY rectangle (the rapid-leg
// planner), how high must the tool tip stand at a point so that no part of
// the tool enters the surface, and the highest such height along a straight
// move (the optimised-NC writer's air-move test). They read the current
// heights and the current tool's envelope and change nothing.
#pragma once

#include <cstdint>

// The height returned when a query finds no material at all.
constexpr double CUT_NO_CONTACT_HEIGHT = -9999999.0;

// Program coordinates of the work's first and second axis (p1, p2: the two
// corners of the rectangle) and a tip height z on the tool axis. 1 when some
// node inside the rectangle stands higher than z turned into a grid height
// (work offset on the tool axis, minus the tool's SHIFT); `out` then receives
// the first such node (rows upward, columns upward within a row) in program
// coordinates. 0 without a work, in the path display run modes, or when no
// node qualifies.
int32_t cut_find_cell_above(const double p1[2], const double p2[2], double z, double out[2]);

// pos: X, Y in grid coordinates (from node (0, 0)) and a starting tip Z.
// Returns the lowest tip Z, not below the starting one, at which the current
// tool does not enter the surface; the starting Z when the tool's reach misses
// the grid.
double cut_find_contact_height(const double pos[3]);

// The highest contact height along the straight move p1 -> p2 (grid
// coordinates as above). A move that changes both X and Y answers with the
// highest node inside the rectangle of both end points widened by the tool's
// reach; a move along one axis (or without XY motion) samples the contact
// height at every move step.
double cut_find_max_contact_height(const double p1[3], const double p2[3]);
