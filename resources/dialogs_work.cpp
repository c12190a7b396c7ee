// Templates of the tool display window and the work dialogs. Labels that no
// procedure addresses carry id -1.
#include "resources/dialogs_work.h"

namespace {

// Labels and group boxes in one table share this id, so a lookup by id cannot single one out. A
// static text that code has to fill needs its own id, as 1246 has in CONTROL_POINT_GROUP, where it
// starts out empty.
constexpr int L = -1;  // a label
// Takes the row count from the array itself, after macros are expanded, so adding a row needs no
// second edit. The argument must be a real array whose full definition comes earlier: a pointer
// would still compile and give a wrong count.
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// Ids 1 and 2 are ordinary buttons here, while in the other tables of this file they are the
// default button and the cancel button. Handling of 1 and 2 can therefore not be shared with those
// dialogs. The row starts at y 84, which leaves the area above it free for the drawing.
const PlatControlTemplate tool_display_controls[] = {
    {1, PLAT_CTL_BUTTON, 4, 84, 36, 12, "先頭", 0},
    {2, PLAT_CTL_BUTTON, 44, 84, 36, 12, "編集", 0},
    {3, PLAT_CTL_BUTTON, 84, 84, 36, 12, "変更", 0},
};

// The control-point group and the pitch line shared by 148 and 275 start at y.
#define CONTROL_POINT_GROUP(y)                                                          \
  {L, PLAT_CTL_STATIC, 8, (y), 40, 10, "Pitch :", 0},                                   \
  {140, PLAT_CTL_EDIT, 50, (y), 50, 12, "", 0},                                         \
  {1350, PLAT_CTL_BUTTON, 106, (y), 50, 12, "詳細設定", 0},                              \
  {L, PLAT_CTL_GROUPBOX, 4, (y) + 16, 200, 52, "Initial Control Point(Saved)", 0},      \
  {1242, PLAT_CTL_RADIO, 10, (y) + 26, 70, 10, "XY-min,Z-max", PLAT_CS_GROUP},          \
  {1243, PLAT_CTL_RADIO, 10, (y) + 38, 70, 10, "Current Position", 0},                  \
  {1244, PLAT_CTL_RADIO, 10, (y) + 50, 70, 10, "Specify", 0},                           \
  {1246, PLAT_CTL_STATIC, 84, (y) + 50, 116, 10, "", PLAT_CS_GROUP},                    \
  {1245, PLAT_CTL_BUTTON, 84, (y) + 26, 80, 12, "座標値設定と保存", 0}

// Each label is followed by its edit, the minima in the left column (142 to 144) and the maxima in
// the right one (145 to 147). CONTROL_POINT_GROUP(54) puts the pitch line at y 54 and its box at
// 54 + 16 = 70, ending at 122, so the buttons start at 128. The macro has no trailing comma, so
// the line that uses it must supply one.
const PlatControlTemplate two_points_controls[] = {
    {L, PLAT_CTL_STATIC, 8, 8, 30, 10, "XMIN :", 0},  {142, PLAT_CTL_EDIT, 40, 8, 50, 12, "", 0},
    {L, PLAT_CTL_STATIC, 8, 22, 30, 10, "YMIN :", 0}, {143, PLAT_CTL_EDIT, 40, 22, 50, 12, "", 0},
    {L, PLAT_CTL_STATIC, 8, 36, 30, 10, "ZMIN :", 0}, {144, PLAT_CTL_EDIT, 40, 36, 50, 12, "", 0},
    {L, PLAT_CTL_STATIC, 104, 8, 30, 10, "XMAX :", 0}, {145, PLAT_CTL_EDIT, 136, 8, 50, 12, "", 0},
    {L, PLAT_CTL_STATIC, 104, 22, 30, 10, "YMAX :", 0}, {146, PLAT_CTL_EDIT, 136, 22, 50, 12, "", 0},
    {L, PLAT_CTL_STATIC, 104, 36, 30, 10, "ZMAX :", 0}, {147, PLAT_CTL_EDIT, 136, 36, 50, 12, "", 0},
    CONTROL_POINT_GROUP(54),
    {1, PLAT_CTL_DEFAULT_BUTTON, 40, 128, 50, 14, "OK", PLAT_CS_GROUP},
    {2, PLAT_CTL_BUTTON, 110, 128, 50, 14, "キャンセル", 0, "Cancel"},
};

// One axis group of 275 with its top at y: the three side buttons, and below
// them the size and the two margins, each label as wide as its longer text
// needs ("Bottom Margin:" the longest, "手前余白:" in Japanese) so that no
// edit covers the end of it.
#define AXIS_GROUP(y, title, title_en, first, low, centre, high, size_label, size_en, size_id, low_label, low_en,  \
                   low_id, high_label, high_en, high_id)                                                           \
  {L, PLAT_CTL_GROUPBOX, 4, (y), 296, 40, title, 0, title_en},                                                      \
  {(first), PLAT_CTL_RADIO, 10, (y) + 10, 46, 10, low, PLAT_CS_GROUP},                                             \
  {(first) + 1, PLAT_CTL_RADIO, 60, (y) + 10, 46, 10, centre, 0},                                                  \
  {(first) + 2, PLAT_CTL_RADIO, 110, (y) + 10, 46, 10, high, 0},                                                   \
  {L, PLAT_CTL_STATIC, 10, (y) + 24, 32, 10, size_label, PLAT_CS_GROUP, size_en},                                  \
  {(size_id), PLAT_CTL_EDIT, 44, (y) + 24, 40, 12, "", 0},                                                         \
  {L, PLAT_CTL_STATIC, 90, (y) + 24, 62, 10, low_label, 0, low_en},                                                \
  {(low_id), PLAT_CTL_EDIT, 152, (y) + 24, 40, 12, "", 0},                                                         \
  {L, PLAT_CTL_STATIC, 198, (y) + 24, 58, 10, high_label, 0, high_en},                                             \
  {(high_id), PLAT_CTL_EDIT, 256, (y) + 24, 40, 12, "", 0}

// AXIS_GROUP derives two of its three radio ids from `first`: 1354 gives 1354, 1355 and 1356, so a
// search for 1355 finds nothing, and the three must stay consecutive. Each box is 40 high and the
// next starts 44 further down (4, 48, 92). The control-point part follows at 138, with its box
// from 154 to 206, above the buttons at 212. It brings the same ids as in dialog 148, so code for
// those controls can serve both.
const PlatControlTemplate origin_controls[] = {
    AXIS_GROUP(4, "X位置と幅", "X Position and Width", 1354, "左", "中央", "右", "幅:", "Width:", 1358, "左余白:",
               "Left Margin:", 1360, "右余白:", "Right Margin:", 1362),
    AXIS_GROUP(48, "Y位置と幅", "Y Position and Width", 1364, "手前", "中央", "奥", "幅:", "Width:", 1368, "手前余白:",
               "Front Margin:", 1370, "奥余白:", "Back Margin:", 1372),
    AXIS_GROUP(92, "Z位置と高さ", "Z Position and Height", 1374, "下", "中央", "上", "高さ:", "Height:", 1378, "下余白:",
               "Bottom Margin:", 1380, "上余白:", "Top Margin:", 1382),
    CONTROL_POINT_GROUP(138),
    {1, PLAT_CTL_DEFAULT_BUTTON, 62, 212, 50, 14, "OK", PLAT_CS_GROUP},
    {2, PLAT_CTL_BUTTON, 142, 212, 50, 14, "キャンセル", 0, "Cancel"},
};

// Only the first radio carries the group flag, and the next one is on OK, so the five radios form
// a single choice across both columns: either a rotation or a mirror. The mirror ids (1038, 1039)
// are lower than the rotation ids although their rows come later.
const PlatControlTemplate rotate_controls[] = {
    {1040, PLAT_CTL_RADIO, 10, 8, 60, 10, "90(Deg)", PLAT_CS_GROUP},
    {1041, PLAT_CTL_RADIO, 10, 20, 60, 10, "180(Deg)", 0},
    {1042, PLAT_CTL_RADIO, 10, 32, 60, 10, "-90(Deg)", 0},
    {1038, PLAT_CTL_RADIO, 80, 8, 60, 10, "X-Mirror", 0},
    {1039, PLAT_CTL_RADIO, 80, 20, 60, 10, "Y-Mirror", 0},
    {1, PLAT_CTL_DEFAULT_BUTTON, 20, 50, 50, 14, "OK", PLAT_CS_GROUP},
    {2, PLAT_CTL_BUTTON, 80, 50, 50, 14, "キャンセル", 0, "Cancel"},
};

// The ids of the right column do not follow the axes: MIN-X is 1048, MIN-Y is 1050 and MIN-Z is
// 1049. Code that steps from 1048 by axis would swap Y and Z, whereas X-Move to Z-Move do run 1045
// to 1047. The flag on the first label ends the run of the two radios.
const PlatControlTemplate move_controls[] = {
    {1043, PLAT_CTL_RADIO, 10, 8, 60, 10, "Shift", PLAT_CS_GROUP},
    {1044, PLAT_CTL_RADIO, 100, 8, 60, 10, "Position", 0},
    {L, PLAT_CTL_STATIC, 10, 22, 36, 10, "X-Move", PLAT_CS_GROUP}, {1045, PLAT_CTL_EDIT, 48, 22, 44, 12, "", 0},
    {L, PLAT_CTL_STATIC, 10, 36, 36, 10, "Y-Move", 0}, {1046, PLAT_CTL_EDIT, 48, 36, 44, 12, "", 0},
    {L, PLAT_CTL_STATIC, 10, 50, 36, 10, "Z-Move", 0}, {1047, PLAT_CTL_EDIT, 48, 50, 44, 12, "", 0},
    {L, PLAT_CTL_STATIC, 100, 22, 36, 10, "MIN-X", 0}, {1048, PLAT_CTL_EDIT, 138, 22, 44, 12, "", 0},
    {L, PLAT_CTL_STATIC, 100, 36, 36, 10, "MIN-Y", 0}, {1050, PLAT_CTL_EDIT, 138, 36, 44, 12, "", 0},
    {L, PLAT_CTL_STATIC, 100, 50, 36, 10, "MIN-Z", 0}, {1049, PLAT_CTL_EDIT, 138, 50, 44, 12, "", 0},
    {1, PLAT_CTL_DEFAULT_BUTTON, 40, 70, 50, 14, "OK", 0},
    {2, PLAT_CTL_BUTTON, 100, 70, 50, 14, "キャンセル", 0, "Cancel"},
};

// The centre edits are 1146, 1147 and 1149 for X, Y and Z, because 1148 is the angle, so the Z
// edit cannot be reached as X + 2. The axis radios are consecutive, 1141 to 1143.
const PlatControlTemplate rotary_controls[] = {
    {L, PLAT_CTL_GROUPBOX, 4, 4, 60, 50, "軸(&A)", 0, "Axis(&A)"},
    {1141, PLAT_CTL_RADIO, 10, 14, 40, 10, "X", PLAT_CS_GROUP},
    {1142, PLAT_CTL_RADIO, 10, 26, 40, 10, "Y", 0},
    {1143, PLAT_CTL_RADIO, 10, 38, 40, 10, "Z", 0},
    {L, PLAT_CTL_GROUPBOX, 70, 4, 90, 50, "中心", PLAT_CS_GROUP, "Center"},
    {L, PLAT_CTL_STATIC, 76, 14, 16, 10, "X :", 0}, {1146, PLAT_CTL_EDIT, 94, 14, 60, 12, "", 0},
    {L, PLAT_CTL_STATIC, 76, 26, 16, 10, "Y :", 0}, {1147, PLAT_CTL_EDIT, 94, 26, 60, 12, "", 0},
    {L, PLAT_CTL_STATIC, 76, 38, 16, 10, "Z :", 0}, {1149, PLAT_CTL_EDIT, 94, 38, 60, 12, "", 0},
    {L, PLAT_CTL_STATIC, 8, 60, 40, 10, "角度(&D)", 0, "Angle(&D)"}, {1148, PLAT_CTL_EDIT, 50, 60, 60, 12, "", 0},
    {L, PLAT_CTL_STATIC, 112, 60, 20, 10, "Deg)", 0},
    {1, PLAT_CTL_DEFAULT_BUTTON, 30, 78, 50, 14, "GO(&O)", 0},
    {2, PLAT_CTL_BUTTON, 90, 78, 50, 14, "キャンセル", 0, "Cancel"},
};

// The group flag on 1330 ends the direction radios 161 and 162. The three check boxes after it are
// independent of each other.
const PlatControlTemplate reverse_controls[] = {
    {L, PLAT_CTL_GROUPBOX, 4, 4, 80, 40, "方向", 0, "Direction"},
    {161, PLAT_CTL_RADIO, 10, 14, 40, 10, "X(&X)", PLAT_CS_GROUP},
    {162, PLAT_CTL_RADIO, 10, 26, 40, 10, "Y(&Y)", 0},
    {1330, PLAT_CTL_CHECKBOX, 90, 8, 90, 10, "Keep penki", PLAT_CS_GROUP},
    {1331, PLAT_CTL_CHECKBOX, 90, 20, 90, 10, "Keep pen color", 0},
    {1332, PLAT_CTL_CHECKBOX, 90, 32, 90, 10, "Keep cut-direction", 0},
    {1, PLAT_CTL_DEFAULT_BUTTON, 30, 52, 50, 14, "GO(&G)", 0},
    {2, PLAT_CTL_BUTTON, 90, 52, 50, 14, "キャンセル", 0, "Cancel"},
};

// The direction radios are 204, 205 and 207, since 206 is the offset value's edit. A loop or range
// check over 204 to 207 would hit the edit as well.
const PlatControlTemplate offset_controls[] = {
    {L, PLAT_CTL_GROUPBOX, 4, 4, 90, 50, "オフセット方向", 0, "Offset Direction"},
    {204, PLAT_CTL_RADIO, 10, 14, 70, 10, "法線方向(&N)", PLAT_CS_GROUP},
    {205, PLAT_CTL_RADIO, 10, 26, 70, 10, "Z軸方向(&Z)", 0},
    {207, PLAT_CTL_RADIO, 10, 38, 70, 10, "水平方向(&H)", 0},
    {L, PLAT_CTL_STATIC, 100, 8, 60, 10, "オフセット量:", PLAT_CS_GROUP, "Offset Value:"},
    {206, PLAT_CTL_EDIT, 100, 20, 60, 12, "", 0},
    {1264, PLAT_CTL_CHECKBOX, 10, 60, 120, 10, "ペンキ部分のみ", 0},
    {1265, PLAT_CTL_CHECKBOX, 10, 72, 120, 10, "境界をぼかす", 0},
    {1, PLAT_CTL_DEFAULT_BUTTON, 30, 88, 50, 14, "実行(&G)", 0},
    {2, PLAT_CTL_BUTTON, 90, 88, 50, 14, "キャンセル", 0, "Cancel"},
};

// Each limit has a check box, an edit and a scroll bar on one row, and the last two start disabled
// while the check box is usable. The three id series are ordered differently: XMAX is 1255, 1016,
// 1253, YMAX 1256, 1018, 1254, XMIN 1257, 1015, 1251 and YMIN 1258, 1017, 1252. No fixed offset
// leads from a check box to its edit, so code has to map them one by one.
const PlatControlTemplate xyz_cut_controls[] = {
    {L, PLAT_CTL_STATIC, 8, 8, 60, 10, "Z-Cut VALUE", 0},   {1014, PLAT_CTL_EDIT, 70, 8, 60, 12, "", 0},
    {L, PLAT_CTL_STATIC, 8, 22, 60, 10, "Z-Min VALUE", 0},  {1019, PLAT_CTL_EDIT, 70, 22, 60, 12, "", 0},
    {1181, PLAT_CTL_CHECKBOX, 8, 36, 120, 10, "Cut-Part to Bottom", 0},
    {1182, PLAT_CTL_CHECKBOX, 8, 48, 120, 10, "Bottom-Part to Minimum", 0},
    {1255, PLAT_CTL_CHECKBOX, 8, 64, 36, 10, "XMAX", 0},
    {1016, PLAT_CTL_EDIT, 46, 64, 60, 12, "", PLAT_CS_DISABLED},
    {1253, PLAT_CTL_SCROLLBAR, 108, 64, 10, 12, "", PLAT_CS_DISABLED},
    {1256, PLAT_CTL_CHECKBOX, 8, 78, 36, 10, "YMAX", 0},
    {1018, PLAT_CTL_EDIT, 46, 78, 60, 12, "", PLAT_CS_DISABLED},
    {1254, PLAT_CTL_SCROLLBAR, 108, 78, 10, 12, "", PLAT_CS_DISABLED},
    {1257, PLAT_CTL_CHECKBOX, 8, 92, 36, 10, "XMIN", 0},
    {1015, PLAT_CTL_EDIT, 46, 92, 60, 12, "", PLAT_CS_DISABLED},
    {1251, PLAT_CTL_SCROLLBAR, 108, 92, 10, 12, "", PLAT_CS_DISABLED},
    {1258, PLAT_CTL_CHECKBOX, 8, 106, 36, 10, "YMIN", 0},
    {1017, PLAT_CTL_EDIT, 46, 106, 60, 12, "", PLAT_CS_DISABLED},
    {1252, PLAT_CTL_SCROLLBAR, 108, 106, 10, 12, "", PLAT_CS_DISABLED},
    {1, PLAT_CTL_DEFAULT_BUTTON, 20, 124, 50, 14, "OK", 0},
    {2, PLAT_CTL_BUTTON, 80, 124, 50, 14, "キャンセル", 0, "Cancel"},
};

}  // namespace

// Wide enough that the pocket strip starts right of the figure and its
// dimension panel; the buttons have a row under the drawing.
const PlatDialogTemplate res_tool_display_dialog = {214, "工具表示", 0, 0, 384, 100, tool_display_controls,
                                                    COUNT(tool_display_controls), true};
// The definitions from here down rely on the extern declarations in the included header. A const
// at namespace scope is otherwise local to its file, and users elsewhere would fail to link.
const PlatDialogTemplate res_define_two_points_dialog = {148, "２点指示による被切削材の定義", 20, 20, 210, 146,
                                                         two_points_controls, COUNT(two_points_controls), false};
// The size follows from the table: 4 + 296 + 4 = 304 wide, and buttons ending at 212 + 14 = 226
// plus a margin of 4 give 230. The other dialogs here keep the same bottom margin, so moving the
// button row means changing the height too.
const PlatDialogTemplate res_define_origin_dialog = {275, "ワーク座標原点基準による被切削材定義", 20, 20, 304, 230,
                                                     origin_controls, COUNT(origin_controls), false};
// The number 223 must match the one noted beside the declaration in the header.
const PlatDialogTemplate res_rotate_mirror_dialog = {223, "回転／ミラー", 20, 20, 150, 68, rotate_controls,
                                                     COUNT(rotate_controls), false};
// The right column of edits ends at 138 + 44 = 182, so widening those edits by more than 8 would
// pass the 190 width.
const PlatDialogTemplate res_move_work_dialog = {224, "移動", 20, 20, 190, 88, move_controls, COUNT(move_controls),
                                                 false};
// The centre box, ending at 70 + 90 = 160, sets the width here, not the buttons.
const PlatDialogTemplate res_rotary_method_dialog = {235, "振り指定", 20, 20, 166, 96, rotary_controls,
                                                     COUNT(rotary_controls), false};
// The check boxes reach 90 + 90 = 180, which is what needs the 186 width.
const PlatDialogTemplate res_reverse_setting_dialog = {159, "反転（プレス）設定", 20, 20, 186, 70, reverse_controls,
                                                       COUNT(reverse_controls), false};
// Height 106 covers the buttons at 88 + 14 = 102. Another check box row would have to push both
// down.
const PlatDialogTemplate res_work_offset_dialog = {201, "ワークのオフセット", 20, 20, 170, 106, offset_controls,
                                                   COUNT(offset_controls), false};
// Another limit row would take 14 more units, moving the buttons from 124 to 138 and the height
// from 142 to 156.
const PlatDialogTemplate res_xyz_cut_dialog = {216, "XYZ値カット", 20, 20, 140, 142, xyz_cut_controls,
                                               COUNT(xyz_cut_controls), false};
