// Number fields of the dialogs: numbers, one-operator expressions, thousands
// separators, the folder of a path, and the check before an OK stores.
#include <gtest/gtest.h>

#include "app/dialogs/dlg_fields.h"
#include "tests/app/app_fixture.h"
#include "platform/dialog.h"

namespace {

// Checks the helpers that read, write and test number fields, along with the English labels and
// the table of modal dialogs. The helpers that work on strings alone are called directly from
// plain tests. The others run on a small dialog built from the templates here, with edit fields
// 100 and 101 and button 1, which the fixture creates anew for each test. Those tests mostly put a
// text into a field, call the helper, and look at its result, the field or the recorded message
// boxes.
const PlatControlTemplate field_controls[] = {
    {100, PLAT_CTL_EDIT, 4, 4, 60, 12, "", 0},
    {101, PLAT_CTL_EDIT, 4, 20, 60, 12, "", 0},
    {1, PLAT_CTL_DEFAULT_BUTTON, 4, 36, 40, 14, "OK", 0},
};
// The 3 is the number of entries in field_controls and has to change with them.
const PlatDialogTemplate field_dialog = {900, "fields", 0, 0, 80, 60, field_controls, 3, false};

// Handles no message, so the texts found in the dialog come from the template or from the helper
// under test.
intptr_t quiet_proc(PlatWindow, uint32_t, uintptr_t, intptr_t) { return 0; }

class DlgFieldsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dialog = plat_create_dialog(&field_dialog, 0, quiet_proc);
    ASSERT_NE(dialog, 0u);
  }
  PlatWindow dialog = 0;
};

// The result tells whether an operator was found, not whether the text was valid. A leading minus
// and the sign of an exponent belong to the number, so "-5-3" is -8 with result 1 and "1e-3" has
// result 0. Division by zero and a missing right side keep the left number: "10/0" gives 10, "7-"
// gives 7.
TEST(DlgExpression, OneOperatorAtMost) {
  struct Case {
    const char* text;
    double value;
    int result;
  } cases[] = {{"12", 12, 0},     {"2*3", 6, 1},     {"-5-3", -8, 1},  {"10/0", 10, 1}, {"1.5+2", 3.5, 1},
               {"8 / 2", 4, 1},   {"abc", 0, 0},     {"", 0, 0},       {"7-", 7, 1},    {"1e-3", 0.001, 0},
               {"2.5e1*2", 50, 1}, {"-", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -99, so a helper that leaves the value unwritten for "abc" or an empty text
    // is caught.
    double v = -99;
    EXPECT_EQ(app_eval_field_expression(c.text, &v), c.result);
    EXPECT_DOUBLE_EQ(v, c.value);
  }
}

// A minus sign does not count as a digit: "-123" gets no separator, while "-1234" becomes
// "-1,234".
TEST(DlgThousands, GroupsOfThreeFromTheRight) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"1234567", "1,234,567"}, {"123", "123"}, {"1234", "1,234"}, {"", ""},
               {"123456789012345", "123,456,789,012,345"}, {"-1234", "-1,234"}, {"-123", "-123"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string t = c.in;
    app_insert_thousands_separators(&t);
    EXPECT_EQ(t, c.out);
  }
}

TEST(DlgCopyDirectory, PartBeforeTheLastSeparator) {
  std::string d = "x";
  app_copy_directory("/data/works/a.DMF", &d);
  EXPECT_EQ(d, "/data/works");
  app_copy_directory("C:\\nc\\p.NC", &d);
  EXPECT_EQ(d, "C:\\nc");
  // A bare name has no folder, and the helper must clear the result of the previous call.
  app_copy_directory("plain.NC", &d);
  EXPECT_EQ(d, "");
}

TEST_F(DlgFieldsTest, NumbersInAndOut) {
  app_set_dialog_number(dialog, 100, "%8.3f", 12.5);
  EXPECT_EQ(plat_get_dlg_item_text(dialog, 100), "  12.500");
  EXPECT_DOUBLE_EQ(app_get_dialog_number(dialog, 100), 12.5);
  struct Case {
    const char* text;
    // The plain reader stops at the operator, so "3*4" is 3, and the expression reader gives 12. A
    // number too large for a double reads as 0 in both.
    double number, expression;
  } cases[] = {{"3*4", 3, 12}, {"none", 0, 0}, {"1e999", 0, 0}, {" -2.25", -2.25, -2.25},
               // Only the first 24 characters count.
               {"000000000000000000000001999", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    plat_set_dlg_item_text(dialog, 100, c.text);
    EXPECT_DOUBLE_EQ(app_get_dialog_number(dialog, 100), c.number);
    EXPECT_DOUBLE_EQ(app_get_dialog_expression(dialog, 100), c.expression);
  }
}

TEST_F(DlgFieldsTest, OutOfRangeNumberIsReportedBeforeStoring) {
  const int items[] = {100, 101};
  plat_set_dlg_item_text(dialog, 100, "5");
  plat_set_dlg_item_text(dialog, 101, "abc");
  EXPECT_EQ(dlg_check_numbers(dialog, items, 2), 1);  // no number reads as 0
  EXPECT_TRUE(headless_record.message_boxes.empty());
  // The last text holds two valid numbers whose product overflows, so the check has to evaluate
  // the expression.
  for (const char* bad : {"1e999", "-1e400", "1e300*1e300"}) {
    SCOPED_TRACE(bad);
    headless_reset();
    plat_set_dlg_item_text(dialog, 101, bad);
    EXPECT_EQ(dlg_check_numbers(dialog, items, 2), 0);
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    EXPECT_EQ(headless_record.message_boxes[0].caption, "数値が範囲外です");
    EXPECT_EQ(headless_record.message_boxes[0].text, bad);
  }
  app_state.english_ui = 1;
  headless_reset();
  EXPECT_EQ(dlg_check_numbers(dialog, items, 2), 0);
  EXPECT_EQ(headless_record.message_boxes.at(0).caption, "The value is out of range.");
}

TEST_F(DlgFieldsTest, EnglishTextsReplaceTheTemplateOnlyInEnglishMode) {
  const DlgLabel labels[] = {{1, "GO(&G)"}};
  // Outside English mode the call must change nothing. The same call after the switch replaces
  // both the title and the button text.
  dlg_apply_english(dialog, "Fields", labels, 1);
  EXPECT_EQ(plat_get_window_text(dialog), "fields");
  EXPECT_EQ(plat_get_dlg_item_text(dialog, 1), "OK");
  app_state.english_ui = 1;
  dlg_apply_english(dialog, "Fields", labels, 1);
  EXPECT_EQ(plat_get_window_text(dialog), "Fields");
  EXPECT_EQ(plat_get_dlg_item_text(dialog, 1), "GO(&G)");
}

TEST_F(DlgFieldsTest, ModalTableRunsByNumber) {
  // A number nobody registered gives 0. Once registered, the run returns what the function
  // returns.
  EXPECT_EQ(dlg_run_modal(0, 4711), 0);
  dlg_register_modal(4711, [](PlatWindow) { return 1; });
  EXPECT_EQ(dlg_run_modal(0, 4711), 1);
}

}  // namespace
