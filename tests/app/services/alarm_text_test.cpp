// The alarm texts by code in both languages and both forms, the message box
// and the run-log form, and the detail-display question.
#include "tests/app/services/alarm_test_util.h"

namespace {

// A row holds only the inputs that differ between cases. The expected strings also contain values
// fixed in apply(), so "12Line" and "7th" in the rows depend on the line counter and character
// position set there.
struct TextCase {
  const char* what;
  int code;
  // The first two matter for code 1: G00_UNKNOWN with pure_z 0 gives the "it's possible" wording,
  // while pure_z 1 gives the same definite text as G00_LINE. cut_kind matters for code 7, where 1,
  // 2 and 3 select vertical, up-cut and down-cut, and both 0 and the unknown 9 end as General-Cut.
  int g00_mode, pure_z, cut_kind;
  const char* english;
  const char* japanese;
  // Set where the log wording differs from the box. Code 106 drops its line number in both
  // languages, while code 107 keeps "(12Line)" in both forms. Code 103 differs in English only.
  const char* english_log;  // nullptr: as in the box
  const char* japanese_log;
};

// Line counter 12, character position 7, bad character '#', start character '%'.
const TextCase text_cases[] = {
    {"G00", 1, G00_LINE, 0, 0, "The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)", nullptr, nullptr},
    {"G00, unknown rapid path", 1, G00_UNKNOWN, 0, 0, "G00 interference or it's possible",
     "G00干渉、もしくはその可能性があります", nullptr, nullptr},
    {"G00, unknown rapid path, pure Z move", 1, G00_UNKNOWN, 1, 0, "The tool was dameged. (G00 interference)",
     "工具が破損しました(G00干渉)", nullptr, nullptr},
    {"arbor", 2, 0, 0, 0, "Arbor interfered.", "工具保持具が干渉しました", nullptr, nullptr},
    {"length", 3, 0, 0, 0, "Cut in an invalid part of tool length.", "有効刃長を越えて切削しました", nullptr, nullptr},
    {"tip", 4, 0, 0, 0, "Cut in an invalid part of bottom.", "内径の無効部分で切削しました", nullptr, nullptr},
    {"taper", 5, 0, 0, 0, "Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました", nullptr, nullptr},
    {"too fast", 6, 0, 0, 0, "RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)", nullptr,
     nullptr},
    {"overload, vertical", 7, 0, 0, 1, "Too heavy Cutting. Tool was dameged.(Vertical-Cut)",
     "工具が過負荷で破損しました(垂直加工部)", nullptr, nullptr},
    {"overload, up-cut", 7, 0, 0, 2, "Too heavy Cutting. Tool was dameged.(Up-Cut)",
     "工具が過負荷で破損しました(アップカット部)", nullptr, nullptr},
    {"overload, down-cut", 7, 0, 0, 3, "Too heavy Cutting. Tool was dameged.(Down-Cut)",
     "工具が過負荷で破損しました(ダウンカット部)", nullptr, nullptr},
    {"overload, general", 7, 0, 0, 0, "Too heavy Cutting. Tool was dameged.(General-Cut)",
     "工具が過負荷で破損しました(全面加工部)", nullptr, nullptr},
    {"overload, unknown kind", 7, 0, 0, 9, "Too heavy Cutting. Tool was dameged.(General-Cut)",
     "工具が過負荷で破損しました(全面加工部)", nullptr, nullptr},
    {"attachment", 8, 0, 0, 0, "Attachment interfered", "アタッチメントが干渉しました", nullptr, nullptr},
    {"spindle", 9, 0, 0, 0, "Spindle Stop", "主軸回転停止中に干渉しました", nullptr, nullptr},
    {"arc", 101, 0, 0, 0, "G02/G03 IJK Error - Invalid IJK Value.",
     "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる", nullptr, nullptr},
    {"zero feed", 102, 0, 0, 0, "Zero Feedrate!", "送り速度が0です!", nullptr, nullptr},
    {"start code", 103, 0, 0, 0, "Start Code(%) is not Fonud !", "開始コード(%)が見つかりません!",
     "Start Code(%) is Not Found !", nullptr},
    {"bad character", 104, 0, 0, 0, "7\"#\" - Invalid Character!", "7文字目\"#\" - 不正文字検出!", nullptr, nullptr},
    {"double point", 105, 0, 0, 0, "7th - Double decimal points!", "7文字目 - 小数点重複!", nullptr, nullptr},
    {"reverse arc", 106, 0, 0, 0, "Over Offset - Reverse Arc!(12Line)", "過剰オフセット - 円弧が反転!(12行目)",
     "Over Offset - Reverse Arc!", "過剰オフセット - 円弧が反転!"},
    {"offset alarm", 107, 0, 0, 0, "Over Offset - Alarm(12Line)", "過剰オフセット - アラーム(12行目)", nullptr,
     nullptr},
    {"coordinate range", 108, 0, 0, 0, "7th - Coordinate beyond the controller's digits!",
     "7文字目 - 座標値が制御装置の桁数を超えています!", nullptr, nullptr},
};

class AlarmTextTest : public AlarmTest {
 protected:
  // app_alarm_text() takes only the code, the language and the form as arguments and reads the
  // rest from these globals, so this must run before it. All seven values are assigned for each
  // row because SetUp() resets them once per test, not once per row.
  void apply(const TextCase& c) {
    nc_block_state.line_no = 12;
    nc_alarm.char_pos = 7;
    nc_alarm.bad_char = '#';
    controller_def.eor = '%';
    controller_def.g00_mode = c.g00_mode;
    run_state.pure_z = c.pure_z;
    interference_record.cut_kind = c.cut_kind;
  }
};

TEST_F(AlarmTextTest, TextsByCodeLanguageAndForm) {
  for (const TextCase& c : text_cases) {
    SCOPED_TRACE(c.what);
    apply(c);
    // The second argument chooses English (1) or Japanese (0), the third the box form (0) or the
    // run-log form (1). The four calls cover each combination.
    EXPECT_EQ(app_alarm_text(c.code, 1, 0), c.english);
    EXPECT_EQ(app_alarm_text(c.code, 0, 0), c.japanese);
    EXPECT_EQ(app_alarm_text(c.code, 1, 1), c.english_log ? c.english_log : c.english);
    EXPECT_EQ(app_alarm_text(c.code, 0, 1), c.japanese_log ? c.japanese_log : c.japanese);
  }
  // These codes lie just outside the two ranges in the table, 1 to 9 and 101 to 108, plus a
  // negative one. An unknown code must give an empty text, not that of a neighbouring code.
  for (int code : {0, 10, 100, 109, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(app_alarm_text(code, 1, 0), "");
    EXPECT_EQ(app_alarm_text(code, 0, 1), "");
  }
}

TEST_F(AlarmTextTest, TheBoxHasTheTextAsCaptionAndAboveThePath) {
  struct Case {
    int english_ui;
    const char* caption;
  } cases[] = {{1, "Cut in an invalid part of bottom."}, {0, "内径の無効部分で切削しました"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english_ui);
    // Clears the boxes of the previous language, so that the count of one below belongs to this
    // call alone.
    headless_reset();
    app_state.english_ui = c.english_ui;
    // The second argument 0 selects the message box; the run-log tests pass 1 there. Owner 5 is an
    // arbitrary handle that has to come back unchanged in the record.
    app_report_alarm(5, 0, "/nc/part.nc", ALARM_TIP);
    ASSERT_EQ(headless_record.message_boxes.size(), 1u);
    const HeadlessMessageBox& box = headless_record.message_boxes[0];
    EXPECT_EQ(box.owner, 5u);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, std::string(c.caption) + "\n/nc/part.nc");  // the alarm heads the text as well
    EXPECT_EQ(box.flags, PLAT_MB_OK | PLAT_MB_TOPMOST);
  }
}

// Both outputs are tried with no alarm. The run-log call must not even create the file, which
// would appear in dir_ because SetUp() points log_dir there.
TEST_F(AlarmTextTest, CodeZeroShowsNothing) {
  app_report_alarm(5, 0, "/nc/part.nc", ALARM_NONE);
  app_report_alarm(5, 1, "/nc/part.nc", ALARM_NONE);
  EXPECT_TRUE(headless_record.message_boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / APP_RUN_LOG_NAME));
}

// In the run-log form the text follows "(line) - " with no line end, and a
// '%' taken from the controller file is written as it is.
TEST_F(AlarmTextTest, TheRunLogFormIsPlainText) {
  nc_block_state.line_no = 31;
  controller_def.eor = '%';
  PlatLocalTime t{2024, 5, 1, 9, 3, 7};
  plat_set_fixed_time(&t);
  // The dated line starts with this name; the folder in the path argument "/nc/part.nc" does not
  // show up in the expected log.
  app_state.nc_path = "part.nc";
  app_state.english_ui = 1;
  app_report_alarm(0, 1, "/nc/part.nc", ALARM_NC_START_CODE);
  app_state.english_ui = 0;
  app_report_alarm(0, 1, "/nc/part.nc", ALARM_NC_REVERSE_ARC);
  // The text is full of conversion specifiers on purpose. Were it used as a printf format, %s and
  // %d would read arguments that were not passed and %n would write through one; it has to arrive
  // in the log letter for letter.
  app_show_alarm_text(0, 1, "", "%s%n%d", "%s%n%d");
  app_close_run_log();
  EXPECT_TRUE(headless_record.message_boxes.empty());
  // The alarms go on the program's dated line, which the close ends.
  EXPECT_EQ(read_text(dir_ / APP_RUN_LOG_NAME),
            "2024/05/01 09:03:07：part.nc(31) - Start Code(%) is Not Found !(31) - 過剰オフセット - 円弧が反転!(31) - "
            "%s%n%d\n");
  // Ends the fixed time within the test, since TearDown() makes no explicit call for it.
  plat_set_fixed_time(nullptr);
}

// The result is 1 when details are to be shown. Guidance 2 gives 1 and guidance 0 or 7 gives 0
// without a box, so the user's answer counts only for guidance 1.
TEST_F(AlarmTextTest, DetailQuestionByDisplayGuidance) {
  struct Case {
    int guidance;
    int answer;  // the answer of a question box, if one is asked
    int asked;
    int result;
  } cases[] = {
      {2, 0, 0, 1},            // DETAIL: no question
      {1, PLAT_IDYES, 1, 1},   // YES: asked, yes
      {1, PLAT_IDNO, 1, 0},    // YES: asked, no
      {0, PLAT_IDYES, 0, 0},   // NO: never
      {7, PLAT_IDYES, 0, 0},   // anything else: never
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guidance);
    headless_reset();
    // Set after headless_reset() so that the reset cannot undo it. The rows for guidance 0 and 7
    // prepare a yes but expect 0, which shows that the answer is not used there.
    headless_record.next_answer = c.answer;
    define_settings.display_guidance = c.guidance;
    EXPECT_EQ(app_ask_detail_display(3), c.result);
    // An ASSERT, because the checks below index message_boxes[0] and must not run on an empty
    // list.
    ASSERT_EQ(headless_record.message_boxes.size(), static_cast<size_t>(c.asked));
    if (c.asked) {
      EXPECT_EQ(headless_record.message_boxes[0].text, "Detail Display?");
      EXPECT_EQ(headless_record.message_boxes[0].caption, "Skip Displaying");
      EXPECT_EQ(headless_record.message_boxes[0].flags, PLAT_MB_YESNO | PLAT_MB_ICONQUESTION | PLAT_MB_TOPMOST);
    }
  }
  // The loop ran in English, the language chosen by SetUp(). This last call checks only the
  // Japanese wording, so neither an answer is prepared nor the result compared.
  headless_reset();
  app_state.english_ui = 0;
  define_settings.display_guidance = 1;
  app_ask_detail_display(3);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "精度を上げても良いですか？");
  EXPECT_EQ(headless_record.message_boxes[0].caption, "現在表示が間引かれています");
}

}  // namespace
