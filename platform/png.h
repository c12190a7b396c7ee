// PNG files of surfaces.
#pragma once

#include <string>

#include "platform/surface.h"

// Writes the whole surface as an 8-bit RGB PNG file, atomically (a temporary
// file renamed over the path after a complete write): 1 on success, 0 when the
// surface is empty (PNG has no 0-pixel images) or encoding or writing failed;
// then an existing file at the path is left as it was.
int plat_surface_save_png(const PlatSurface& surface, const std::string& path);
// Encodes the surface as PNG into *out: 1 on success, 0 on failure (*out then
// empty).
int plat_surface_encode_png(const PlatSurface& surface, std::string* out);
