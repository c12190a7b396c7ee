// Room for a window's caption: a window manager elides a caption that is
// wider than the title bar (in the middle: "Is the m… ork set?"), so a
// message box or a dialog is made at least as wide as its caption needs.
#pragma once

#include <QString>

class QMessageBox;

// The width a window needs for the caption whole: the text in a bold title
// font and the frame's buttons (window menu, minimise, maximise, close)
// beside it.
int qt_caption_width(const QString& caption);
// Makes the message box at least as wide as its caption needs.
void qt_widen_box_for_caption(QMessageBox* box);
