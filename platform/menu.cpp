/*
 * Keeps the menu trees in one module-wide table and hands out integer handles into it. The item
 * calls turn a handle into a record, then locate an item by position or by a depth-first search
 * for its command id, and read or change it in place. Destroyed records stay in the table, marked
 * dead, so their handles are not reused until plat_menu_reset empties it. A second table ties
 * windows to menu bars. The backend is told when a window's bar is set or a redraw is requested,
 * so other edits to the tree reach the display only through plat_draw_menu_bar.
 */
#include "platform/menu.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/layer_internal.h"
#include "platform/window.h"

namespace {

// An item uses either id or submenu: the field that does not apply stays 0, and the POPUP flag
// tells which one to read.
struct MenuItem {
  uint32_t flags = 0;  // CHECKED, GRAYED, DISABLED, SEPARATOR, POPUP, BITMAP, MENUBREAK, MENUBARBREAK
  uint32_t id = 0;
  PlatMenu submenu = 0;
  std::string caption;
  int bitmap = 0;
};

struct MenuRecord {
  bool alive = false;
  bool popup = false;
  std::vector<MenuItem> items;
};

// Records are held by pointer, so a MenuRecord* stays valid while new menus make this vector grow.
// Handle 1 is menus[0], which leaves 0 free to mean no menu.
std::vector<std::unique_ptr<MenuRecord>> menus;  // handle = index + 1
std::vector<std::pair<PlatWindow, PlatMenu>> window_menus;

// Gives nullptr for 0, negative, out-of-range and destroyed handles alike, so callers need just
// one check.
MenuRecord* mrec(PlatMenu m) {
  if (m <= 0 || static_cast<size_t>(m) > menus.size()) return nullptr;
  MenuRecord* r = menus[static_cast<size_t>(m) - 1].get();
  return r->alive ? r : nullptr;
}

PlatMenu new_menu(bool popup) {
  auto r = std::make_unique<MenuRecord>();
  r->alive = true;
  r->popup = popup;
  menus.push_back(std::move(r));
  return static_cast<PlatMenu>(menus.size());
}

constexpr uint32_t kStateBits = PLAT_MF_CHECKED | PLAT_MF_GRAYED | PLAT_MF_DISABLED;

// Finds the item: by position in this menu, or by command id anywhere below it.
struct Found {
  // A null menu means not found. The index holds only until the items of that menu are next
  // inserted or erased.
  MenuRecord* menu = nullptr;
  size_t index = 0;
};

Found find_item(PlatMenu m, uint32_t item, uint32_t flags) {
  MenuRecord* r = mrec(m);
  if (!r) return {};
  // A position counts in this menu alone and can reach popups and separators, which the id search
  // below cannot return.
  if (flags & PLAT_MF_BYPOSITION) {
    if (item < r->items.size()) return {r, item};
    return {};
  }
  for (size_t i = 0; i < r->items.size(); ++i) {
    const MenuItem& it = r->items[i];
    // A popup is searched through but never matched itself, as it has no command id. Its sub-menu
    // is searched before the items that follow it, so with a duplicate id the copy inside an
    // earlier popup wins.
    if (it.flags & PLAT_MF_POPUP) {
      Found f = find_item(it.submenu, item, flags);
      if (f.menu) return f;
    } else if (!(it.flags & PLAT_MF_SEPARATOR) && it.id == item) {
      return {r, i};
    }
  }
  return {};
}

MenuItem make_item(uint32_t flags, uintptr_t id_or_submenu, const std::string& caption, int bitmap) {
  MenuItem it;
  // Addressing bits are dropped here: a BYPOSITION passed to plat_insert_menu must not be stored,
  // or plat_get_menu_state would report it as part of the item's state.
  it.flags = flags & (kStateBits | PLAT_MF_SEPARATOR | PLAT_MF_POPUP | PLAT_MF_BITMAP | PLAT_MF_MENUBREAK |
                      PLAT_MF_MENUBARBREAK);
  if (flags & PLAT_MF_POPUP) {
    it.submenu = static_cast<PlatMenu>(id_or_submenu);
  } else if (!(flags & PLAT_MF_SEPARATOR)) {
    it.id = static_cast<uint32_t>(id_or_submenu);
  }
  it.caption = caption;
  it.bitmap = bitmap;
  return it;
}

}  // namespace

PlatMenu plat_create_menu() { return new_menu(false); }
PlatMenu plat_create_popup_menu() { return new_menu(true); }

void plat_destroy_menu(PlatMenu menu) {
  MenuRecord* r = mrec(menu);
  if (!r) return;
  // Marked dead before the sub-menus are visited, so a menu reached again through its own
  // descendants is seen as unknown and the recursion ends.
  r->alive = false;
  for (const MenuItem& it : r->items) {
    if (it.flags & PLAT_MF_POPUP) plat_destroy_menu(it.submenu);
  }
  r->items.clear();
}

bool plat_is_menu(PlatMenu menu) { return mrec(menu) != nullptr; }

bool plat_append_menu(PlatMenu menu, uint32_t flags, uintptr_t id_or_submenu, const std::string& caption,
                      int bitmap) {
  MenuRecord* r = mrec(menu);
  if (!r) return false;
  // The sub-menu must already exist, so a tree is built by creating the popup first and appending
  // it afterwards.
  if ((flags & PLAT_MF_POPUP) && !mrec(static_cast<PlatMenu>(id_or_submenu))) return false;
  r->items.push_back(make_item(flags, id_or_submenu, caption, bitmap));
  return true;
}

bool plat_insert_menu(PlatMenu menu, uint32_t item, uint32_t flags, uintptr_t id_or_submenu,
                      const std::string& caption, int bitmap) {
  if ((flags & PLAT_MF_POPUP) && !mrec(static_cast<PlatMenu>(id_or_submenu))) return false;
  MenuItem it = make_item(flags, id_or_submenu, caption, bitmap);
  if (flags & PLAT_MF_BYPOSITION) {
    MenuRecord* r = mrec(menu);
    if (!r) return false;
    // Clamped to the end: position 10 in a menu of three items becomes 3, which appends.
    size_t pos = std::min<size_t>(item, r->items.size());
    r->items.insert(r->items.begin() + static_cast<long>(pos), it);
    return true;
  }
  // Unlike a position, an id that is not found fails and inserts nothing. The new item goes into
  // the menu that holds the id, which may be a sub-menu of the one given.
  Found f = find_item(menu, item, flags);
  if (!f.menu) return false;
  f.menu->items.insert(f.menu->items.begin() + static_cast<long>(f.index), it);
  return true;
}

bool plat_delete_menu(PlatMenu menu, uint32_t item, uint32_t flags) {
  Found f = find_item(menu, item, flags);
  if (!f.menu) return false;
  // A copy, because erase ends the life of the original and the sub-menu handle is still needed
  // afterwards.
  MenuItem it = f.menu->items[f.index];
  f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
  if (it.flags & PLAT_MF_POPUP) plat_destroy_menu(it.submenu);
  return true;
}

bool plat_modify_menu(PlatMenu menu, uint32_t item, uint32_t flags, uintptr_t new_id, const std::string& caption) {
  Found f = find_item(menu, item, flags);
  if (!f.menu) return false;
  MenuItem& it = f.menu->items[f.index];
  it.caption = caption;
  // Here flags only address the item; its check, grey and type bits stay as they are. A popup or
  // separator takes the new caption but no id.
  if (!(it.flags & (PLAT_MF_POPUP | PLAT_MF_SEPARATOR))) it.id = static_cast<uint32_t>(new_id);
  return true;
}

int plat_get_menu_item_count(PlatMenu menu) {
  MenuRecord* r = mrec(menu);
  return r ? static_cast<int>(r->items.size()) : -1;
}

int plat_get_menu_item_id(PlatMenu menu, int position) {
  MenuRecord* r = mrec(menu);
  if (!r || position < 0 || static_cast<size_t>(position) >= r->items.size()) return -1;
  const MenuItem& it = r->items[static_cast<size_t>(position)];
  if (it.flags & PLAT_MF_POPUP) return -1;
  return static_cast<int>(it.id);
}

PlatMenu plat_get_sub_menu(PlatMenu menu, int position) {
  MenuRecord* r = mrec(menu);
  if (!r || position < 0 || static_cast<size_t>(position) >= r->items.size()) return 0;
  const MenuItem& it = r->items[static_cast<size_t>(position)];
  return (it.flags & PLAT_MF_POPUP) ? it.submenu : 0;
}

uint32_t plat_check_menu_item(PlatMenu menu, uint32_t item, uint32_t flags) {
  Found f = find_item(menu, item, flags);
  if (!f.menu) return PLAT_MENU_NOT_FOUND;
  MenuItem& it = f.menu->items[f.index];
  uint32_t old = it.flags & PLAT_MF_CHECKED;
  // The one flags argument carries both the addressing and the new state, so leaving out CHECKED
  // clears the mark.
  it.flags = (it.flags & ~PLAT_MF_CHECKED) | (flags & PLAT_MF_CHECKED);
  return old;
}

uint32_t plat_enable_menu_item(PlatMenu menu, uint32_t item, uint32_t flags) {
  Found f = find_item(menu, item, flags);
  if (!f.menu) return PLAT_MENU_NOT_FOUND;
  MenuItem& it = f.menu->items[f.index];
  uint32_t old = it.flags & (PLAT_MF_GRAYED | PLAT_MF_DISABLED);
  // Both bits are replaced together: an item that was GRAYED (1) and is given flags 0 ends up
  // enabled, and the call returns 1.
  it.flags = (it.flags & ~(PLAT_MF_GRAYED | PLAT_MF_DISABLED)) | (flags & (PLAT_MF_GRAYED | PLAT_MF_DISABLED));
  return old;
}

uint32_t plat_get_menu_state(PlatMenu menu, uint32_t item, uint32_t flags) {
  Found f = find_item(menu, item, flags);
  if (!f.menu) return PLAT_MENU_NOT_FOUND;
  return f.menu->items[f.index].flags;
}

std::string plat_get_menu_string(PlatMenu menu, uint32_t item, uint32_t flags) {
  Found f = find_item(menu, item, flags);
  return f.menu ? f.menu->items[f.index].caption : std::string();
}

int plat_get_menu_bitmap(PlatMenu menu, uint32_t item, uint32_t flags) {
  Found f = find_item(menu, item, flags);
  return f.menu ? f.menu->items[f.index].bitmap : 0;
}

bool plat_set_menu(PlatWindow window, PlatMenu menu) {
  if (!plat_is_window(window)) return false;
  for (auto& wm : window_menus) {
    if (wm.first == window) {
      // Each window keeps one entry. A menu of 0 is stored too, and plat_get_menu then returns
      // that 0 instead of falling back to plat_window_menu.
      wm.second = menu;
      plat_backend_menu_changed(window);
      return true;
    }
  }
  window_menus.emplace_back(window, menu);
  plat_backend_menu_changed(window);
  return true;
}

PlatMenu plat_get_menu(PlatWindow window) {
  if (!plat_is_window(window)) return 0;
  for (auto& wm : window_menus) {
    if (wm.first == window) return wm.second;
  }
  return plat_window_menu(window);
}

void plat_draw_menu_bar(PlatWindow window) {
  if (plat_is_window(window)) plat_backend_menu_changed(window);
}

int plat_track_popup_menu(PlatMenu menu, int screen_x, int screen_y, PlatWindow window) {
  if (!plat_is_menu(menu) || !plat_is_window(window)) return 0;
  const int id = plat_backend_track_popup(menu, screen_x, screen_y, window);
  // The choice is both posted and returned, so a caller that acts on the result as well as on the
  // message would run the command twice.
  if (id > 0) plat_post_message(window, PLAT_WM_COMMAND, static_cast<uintptr_t>(id), 0);
  return id > 0 ? id : 0;
}

PlatMenu plat_load_menu_template(const PlatMenuTemplateItem* items, int count, bool popup) {
  PlatMenu root = popup ? plat_create_popup_menu() : plat_create_menu();
  std::vector<PlatMenu> stack{root};  // stack[level] = the menu that rows of that level go into
  for (int i = 0; i < count; ++i) {
    const PlatMenuTemplateItem& t = items[i];
    // A level may be at most one deeper than the last row, and only directly below a popup. After
    // a plain row at level 0 the stack has size 1, so a row at level 1 is rejected.
    if (t.level < 0 || static_cast<size_t>(t.level) >= stack.size()) {
      // Each sub-menu was appended as soon as it was created, so destroying the root releases the
      // whole partial tree.
      plat_destroy_menu(root);
      return 0;
    }
    // Only ever shrinks. With rows at levels 0 (popup), 1 (popup), 2, 0, the stack grows to 3
    // menus, and the last row cuts it back to the root alone. The menus dropped from the stack
    // live on in the tree.
    stack.resize(static_cast<size_t>(t.level) + 1);
    PlatMenu into = stack.back();
    if (t.flags & PLAT_MF_POPUP) {
      PlatMenu sub = plat_create_popup_menu();
      plat_append_menu(into, t.flags, static_cast<uintptr_t>(sub), t.caption ? t.caption : "", t.bitmap);
      stack.push_back(sub);
    } else {
      plat_append_menu(into, t.flags, t.id, t.caption ? t.caption : "", t.bitmap);
    }
  }
  return root;
}

// Numbering starts at 1 again after this, so a handle kept from before may name a different, newer
// menu.
void plat_menu_reset() {
  menus.clear();
  window_menus.clear();
}
