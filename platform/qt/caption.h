// Room for a window's caption: a window manager elides a caption that is
// wider than the title bar (in the middle: "Is the m… ork set?"), so message
// boxes and dialogs are made at least as wide as their captions need.
#pragma once

#include <QString>

// The width a window needs for the caption whole: the text in a bold title
// font and the frame's buttons (window menu, minimise, maximise, close)
// beside it.
int qt_caption_width(const QString& caption);
// From now on every toolkit dialog (message boxes, the file, print and colour
// dialogs) is made at least that wide when it shows. The layer's own dialogs
// grow in the layer, which keeps their rectangles (grow_to_controls).
void qt_keep_captions_whole();
