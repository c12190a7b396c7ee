// Menus: a tree owned by the layer. A menu is a list of items; an item is a
// command (id and caption), a separator, a bitmap item (id and bitmap number)
// or a popup that opens a sub-menu. Items carry check and grey states and may
// start a new column. Items are reached by command id (searched through the
// sub-menus, depth first, as the first match) or by position in one menu.
// The Qt menu bar mirrors the tree of the window's menu after
// plat_draw_menu_bar.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handles.h"

// Item flags (the Windows values). BY_POSITION selects the addressing of the
// functions that take "item"; without it, item is a command id.
enum : uint32_t {
  PLAT_MF_BYCOMMAND = 0x0000,
  PLAT_MF_STRING = 0x0000,
  PLAT_MF_ENABLED = 0x0000,
  PLAT_MF_UNCHECKED = 0x0000,
  PLAT_MF_GRAYED = 0x0001,
  PLAT_MF_DISABLED = 0x0002,
  PLAT_MF_BITMAP = 0x0004,
  PLAT_MF_CHECKED = 0x0008,
  PLAT_MF_POPUP = 0x0010,
  PLAT_MF_MENUBARBREAK = 0x0020,
  PLAT_MF_MENUBREAK = 0x0040,
  PLAT_MF_BYPOSITION = 0x0400,
  PLAT_MF_SEPARATOR = 0x0800,
};
constexpr uint32_t PLAT_MENU_NOT_FOUND = 0xFFFFFFFFu;

PlatMenu plat_create_menu();        // a menu bar
PlatMenu plat_create_popup_menu();  // a drop-down or context menu
// Destroys the menu and its sub-menus.
void plat_destroy_menu(PlatMenu menu);
bool plat_is_menu(PlatMenu menu);

// Appends an item. flags: STRING (id, caption), SEPARATOR, BITMAP (id, bitmap
// number in `bitmap`, the caption an optional name of the picture), POPUP (id_or_submenu is the
// sub-menu), plus GRAYED, CHECKED, MENUBREAK. False when menu is unknown.
bool plat_append_menu(PlatMenu menu, uint32_t flags, uintptr_t id_or_submenu, const std::string& caption,
                      int bitmap = 0);
// Inserts before `item` (a position with BYPOSITION, else the item with that
// command id, in whichever menu holds it); a position past the end appends.
bool plat_insert_menu(PlatMenu menu, uint32_t item, uint32_t flags, uintptr_t id_or_submenu,
                      const std::string& caption, int bitmap = 0);
// Removes the item (a popup's sub-menu is destroyed with it).
bool plat_delete_menu(PlatMenu menu, uint32_t item, uint32_t flags);
// Replaces the item's caption (and id) in place.
bool plat_modify_menu(PlatMenu menu, uint32_t item, uint32_t flags, uintptr_t new_id, const std::string& caption);

int plat_get_menu_item_count(PlatMenu menu);  // -1 for an unknown menu
// Command id at a position: -1 for a popup or a missing position; 0 for a separator.
int plat_get_menu_item_id(PlatMenu menu, int position);
PlatMenu plat_get_sub_menu(PlatMenu menu, int position);  // 0 when the item is no popup

// Check and grey: return the previous state (CHECKED, or GRAYED|DISABLED
// bits) or PLAT_MENU_NOT_FOUND.
uint32_t plat_check_menu_item(PlatMenu menu, uint32_t item, uint32_t flags);
uint32_t plat_enable_menu_item(PlatMenu menu, uint32_t item, uint32_t flags);
// The item's flags (CHECKED, GRAYED, DISABLED, SEPARATOR, POPUP, BITMAP,
// MENUBREAK) or PLAT_MENU_NOT_FOUND.
uint32_t plat_get_menu_state(PlatMenu menu, uint32_t item, uint32_t flags);
// The item's caption ("" for a missing item).
std::string plat_get_menu_string(PlatMenu menu, uint32_t item, uint32_t flags);
int plat_get_menu_bitmap(PlatMenu menu, uint32_t item, uint32_t flags);

// The window's menu bar.
bool plat_set_menu(PlatWindow window, PlatMenu menu);
PlatMenu plat_get_menu(PlatWindow window);
// Tells the display that the menu bar's tree changed.
void plat_draw_menu_bar(PlatWindow window);

// Opens the popup menu at the screen point and waits until a person chooses
// an item or dismisses the menu. A chosen item is posted to the window as
// WM_COMMAND (its id). Returns the chosen id, 0 when dismissed (or when the
// menu or window is unknown).
int plat_track_popup_menu(PlatMenu menu, int screen_x, int screen_y, PlatWindow window);

// A menu described as data: one row per item in menu order; `level` 0 are the
// menu bar's drop-downs, 1 their items, 2 items of a popup at level 1, and so
// on. A row with PLAT_MF_POPUP opens a sub-menu for the rows below it with a
// deeper level.
struct PlatMenuTemplateItem {
  int level;
  uint32_t flags;
  uint32_t id;
  const char* caption;
  int bitmap;
};
// Builds the tree (a menu bar with popup=false, else a popup menu); 0 when
// the template is malformed (a level jumps by more than one below a popup).
PlatMenu plat_load_menu_template(const PlatMenuTemplateItem* items, int count, bool popup = false);
