// GDI objects of the view: pens, shade ramps, brushes, cursors and the
// off-screen image. Created at start-up, deleted at shut-down.
#pragma once

// Creates the pens, brushes and cursors (placeholder until the view's drawing lands).
void view_create_gdi_resources();
// Deletes them with the off-screen image.
void view_delete_gdi_resources();
