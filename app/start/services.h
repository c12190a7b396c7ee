// Fills the core's table of shell services with the shell's own calls: the
// progress window, the pump, the run log, the editor, sounds and cursors.
#pragma once

void app_install_shell_services();
