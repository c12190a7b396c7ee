// The option, colour and settings dialogs opened through the option runner:
// what OK stores, what Cancel leaves alone and how bad numbers are refused.
#include <cstring>

#include "config/controller.h"
#include "config/settings.h"
#include "tests/app/dialogs/dlg_test_util.h"
#include "view/gdi.h"
#include "view/view.h"
#include "work/work.h"

namespace {

// Opens each option dialog by its number and plays the user in a callback, then checks the global
// settings it edits. run() returns 1 when the dialog is confirmed and 0 when it is cancelled. Most
// values are held in the controls until OK, so a cancel or a refused number leaves the settings as
// they were, but some switches act at once and outlast a cancel. SetUp resets the settings because
// these tests change them in place.
class OptionDialogs : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    controller_def = ControllerDef{};
    pitch_settings = PitchSettings{};
    optimize_settings = OptimizeSettings{};
    hand_tool_settings = HandToolSettings{};
    window_settings = WindowSettings{};
    color_set = ColorSet{};
    view_state.expand_rate = 5.0;
  }
};

TEST_F(OptionDialogs, BlockSkipSetsTheAnyFlag) {
  EXPECT_EQ(run(236, [](PlatWindow d) {
              // The switches sit in a row of controls starting at 1168, so 1168 + 5 = 1173 is
              // switch 5.
              EXPECT_EQ(text(d, 1173), "/5");
              plat_dlg_user_click(d, 1173);
              ok(d);
            }),
            1);
  EXPECT_EQ(controller_def.block_skip[5], 1);
  EXPECT_EQ(controller_def.block_skip_any, 1);
  EXPECT_EQ(run(236, [](PlatWindow d) {
              EXPECT_TRUE(checked(d, 1173));
              plat_dlg_user_click(d, 1173);
              ok(d);
            }),
            1);
  EXPECT_EQ(controller_def.block_skip[5], 0);
  // The summary flag is worked out from the single switches at OK; with the last one cleared it
  // falls back to 0.
  EXPECT_EQ(controller_def.block_skip_any, 0);
  // Cancel keeps the switches.
  EXPECT_EQ(run(236, [](PlatWindow d) {
              plat_dlg_user_click(d, 1168);
              cancel(d);
            }),
            0);
  EXPECT_EQ(controller_def.block_skip[0], 0);
}

// Two levels of confirming: the colour chooser changes the dialog's working copy, and the dialog's
// own OK copies it to the settings. Here the chooser is confirmed but the dialog cancelled, so pen
// 3 keeps its colour.
TEST_F(OptionDialogs, ColourDialogEditsASnapshot) {
  const PlatColor pen3 = color_set.pen_colour[3];
  headless_script_colour(true, plat_rgb(1, 2, 3));
  EXPECT_EQ(run(218, [](PlatWindow d) {
              plat_dlg_user_click(d, 1022);  // "<- Pen3"
              cancel(d);
            }),
            0);
  EXPECT_EQ(headless_colour_requests(), 1);
  // The chooser opens on the colour the pen has now.
  EXPECT_EQ(headless_colour_last_start(), pen3);
  EXPECT_EQ(color_set.pen_colour[3], pen3);

  // A cancelled chooser keeps the colour; a confirmed one is applied at OK.
  headless_script_colour(false);
  headless_script_colour(true, plat_rgb(9, 8, 7));
  EXPECT_EQ(run(218, [](PlatWindow d) {
              plat_dlg_user_click(d, 1033);  // background swatch, cancelled
              plat_dlg_user_click(d, 1022);
              ok(d);
            }),
            1);
  EXPECT_EQ(color_set.pen_colour[3], plat_rgb(9, 8, 7));
  EXPECT_EQ(color_set.background, ColorSet{}.background);
}

TEST_F(OptionDialogs, SwatchesShowTheirColours) {
  // The colour dialog paints the working copy, and a chosen colour at once.
  headless_script_colour(true, plat_rgb(9, 8, 7));
  run(218, [](PlatWindow d) {
    EXPECT_EQ(plat_dlg_control(d, 1032)->fill, static_cast<int32_t>(color_set.pen_colour[3]));
    EXPECT_EQ(plat_dlg_control(d, 1033)->fill, static_cast<int32_t>(color_set.background));
    plat_dlg_user_click(d, 1022);  // "<- Pen3"
    EXPECT_EQ(plat_dlg_control(d, 1032)->fill, static_cast<int32_t>(plat_rgb(9, 8, 7)));
    cancel(d);
  });
  // The pen rows show the pen colours, the paint swatch the paint colour.
  for (int number : {219, 272}) {
    SCOPED_TRACE(number);
    run(number, [number](PlatWindow d) {
      EXPECT_EQ(plat_dlg_control(d, 1043)->fill, static_cast<int32_t>(color_set.pen_colour[7]));
      if (number == 272) {
        EXPECT_EQ(plat_dlg_control(d, 1029)->fill, static_cast<int32_t>(color_set.penki));
      }
      cancel(d);
    });
  }
}

TEST_F(OptionDialogs, ToolTopModeBoxSwitchesTheButton) {
  EXPECT_EQ(run(218, [](PlatWindow d) {
              EXPECT_FALSE(checked(d, 1351));
              EXPECT_TRUE(enabled(d, 1049));
              // Ticking the box disables the button, and OK then stores 0 as "not specified".
              plat_dlg_user_click(d, 1351);
              EXPECT_FALSE(enabled(d, 1049));
              ok(d);
            }),
            1);
  EXPECT_EQ(color_set.tool_top_specified, 0);
}

TEST_F(OptionDialogs, PitchAutoFlagSwitchesAtOnceAndBadPitchIsRefused) {
  EXPECT_EQ(run(139, [](PlatWindow d) {
              EXPECT_TRUE(enabled(d, 140));
              plat_dlg_user_click(d, 1171);
              EXPECT_FALSE(enabled(d, 140));
              EXPECT_TRUE(enabled(d, 1172));
              EXPECT_EQ(text(d, 1175), "(仮)");
              cancel(d);
            }),
            0);
  // Set even though the dialog was cancelled, since this switch writes straight to the settings.
  // That is why they are reset before the refused cases.
  EXPECT_EQ(pitch_settings.auto_pitch, 1);

  pitch_settings = PitchSettings{};
  struct Case {
    const char* pitch;
    const char* step;
    const char* caption;
  } bad[] = {{"0", "1", "警告"}, {"-1", "1", "警告"}, {"1", "-0.5", "警告"}, {"1e999", "1", "数値が範囲外です"}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.pitch);
    std::string caption;
    run(139, [&](PlatWindow d) {
      plat_dlg_user_edit(d, 140, c.pitch);
      plat_dlg_user_edit(d, 141, c.step);
      ok_refused(d, &caption);
    });
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(pitch_settings.edit_pitch, 0);
  }
  EXPECT_EQ(headless_record.message_boxes[0].text, "ピッチが0.0以下になっています。");

  EXPECT_EQ(run(139, [](PlatWindow d) {
              plat_dlg_user_edit(d, 140, "0.5");
              plat_dlg_user_edit(d, 141, "0.25");
              // The scripted user cannot type into a disabled control, so the field keeps 20000
              // and OK stores that.
              plat_dlg_user_edit(d, 1172, "5000");  // disabled without automatic pitch
              EXPECT_EQ(text(d, 1172), "     20000");
              ok(d);
            }),
            1);
  EXPECT_DOUBLE_EQ(pitch_settings.edit_pitch, 0.5);
  EXPECT_DOUBLE_EQ(pitch_settings.move_step, 0.25);
  EXPECT_EQ(pitch_settings.cell_limit, 20000);
}

// The step is pitch times factor, recomputed while the factor is edited: 0.5 * 2 = 1.0 on opening,
// then 0.5 * 3 = 1.5. Its own field is disabled, yet OK stores the computed value.
TEST_F(OptionDialogs, PitchMovingStepFollowsTheRate) {
  pitch_settings.auto_move_step = 1;
  pitch_settings.edit_pitch = 0.5;
  pitch_settings.move_step_factor = 2;
  run(139, [](PlatWindow d) {
    EXPECT_FALSE(enabled(d, 141));
    EXPECT_EQ(text(d, 141), "1.000");
    plat_dlg_user_edit(d, 1174, "3");
    EXPECT_EQ(text(d, 141), "1.500");
    ok(d);
  });
  EXPECT_DOUBLE_EQ(pitch_settings.move_step, 1.5);
  EXPECT_DOUBLE_EQ(pitch_settings.move_step_factor, 3);
}

// At least one of the two outputs has to remain: choosing no optimised NC locks the "no" button of
// the cut data, and a click on it has no effect.
TEST_F(OptionDialogs, OptimizeNoOutputDisablesTheOtherNo) {
  optimize_settings.opt_nc = 1;
  optimize_settings.cut_data = 1;
  EXPECT_EQ(run(227, [](PlatWindow d) {
              EXPECT_TRUE(enabled(d, 1067));
              plat_dlg_user_click(d, 1070);  // no optimised NC
              EXPECT_FALSE(enabled(d, 1067));
              EXPECT_FALSE(enabled(d, 1060));
              EXPECT_FALSE(enabled(d, 1261));
              plat_dlg_user_click(d, 1067);  // disabled: cut data stays selected
              EXPECT_TRUE(checked(d, 1068));
              ok(d);
            }),
            1);
  EXPECT_EQ(optimize_settings.opt_nc, 0);
  EXPECT_EQ(optimize_settings.cut_data, 1);
}

TEST_F(OptionDialogs, SimpleFieldDialogsStoreOnOkOnly) {
  struct Case {
    int number;
    int id;
    const char* value;
    // A plain function pointer, so each row can name its own variable; the lambdas in the rows
    // convert to it because they capture nothing.
    double (*read)();
    double expected;
  } cases[] = {
      {162, 164, "2.5", [] { return view_state.expand_rate; }, 2.5},
      {137, 131, "0.75", [] { return double(hand_tool_settings.grinder_depth); }, 0.75},
      {137, 136, "4", [] { return double(hand_tool_settings.hera_width); }, 4},
      {155, 157, "-12.5", [] { return control_point_edit[1]; }, -12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const double before = c.read();
    EXPECT_EQ(run(c.number, [&](PlatWindow d) {
                plat_dlg_user_edit(d, c.id, c.value);
                cancel(d);
              }),
              0);
    EXPECT_EQ(c.read(), before);
    EXPECT_EQ(run(c.number, [&](PlatWindow d) {
                plat_dlg_user_edit(d, c.id, c.value);
                ok(d);
              }),
              1);
    EXPECT_DOUBLE_EQ(c.read(), c.expected);
    std::string caption;
    // The third pass starts from the value just stored, so the final check shows that a refused
    // number does not overwrite it.
    run(c.number, [&](PlatWindow d) {
      plat_dlg_user_edit(d, c.id, "1e999");
      ok_refused(d, &caption);
    });
    EXPECT_EQ(caption, "数値が範囲外です");
    EXPECT_DOUBLE_EQ(c.read(), c.expected);
  }
}

TEST_F(OptionDialogs, ControlPointLabelsUseTheAxisLetters) {
  // The label is built from the controller's letter for the axis, so a machine that calls its
  // first axis U shows "U :".
  controller_def.axis_letter[0] = 'U';
  run(155, [](PlatWindow d) {
    EXPECT_EQ(text(d, 1189), "U :");
    cancel(d);
  });
}

TEST_F(OptionDialogs, InitialConditionAndResizeFlags) {
  run(207, [](PlatWindow d) {
    plat_dlg_user_click(d, 210);
    plat_dlg_user_click(d, 212);
    ok(d);
  });
  EXPECT_EQ(app_state.command_bar_shown, 1);
  EXPECT_EQ(window_settings.background, 1);
  // The switch that was not clicked must stay 0.
  EXPECT_EQ(window_settings.display, 0);
  run(127, [](PlatWindow d) {
    plat_dlg_user_click(d, 126);
    ok(d);
  });
  EXPECT_EQ(auto_resize_work, 1);
}

TEST_F(OptionDialogs, ClearPenkiAndEmphasis) {
  // Each button of this dialog closes it with 1 and stores its own choice, so the callback needs
  // no ok().
  EXPECT_EQ(run(219, [](PlatWindow d) { plat_dlg_user_click(d, 1047); }), 1);
  EXPECT_EQ(strip_pen_choice, 4);
  EXPECT_EQ(run(219, [](PlatWindow d) { plat_dlg_user_click(d, 1024); }), 1);
  EXPECT_EQ(strip_pen_choice, 8);
  EXPECT_EQ(run(272, [](PlatWindow d) {
              // Clicking the swatch counts as choosing its radio button: 1025 becomes checked and
              // the earlier choice 1020 is released.
              plat_dlg_user_click(d, 1029);  // the paint swatch
              EXPECT_TRUE(checked(d, 1025));
              EXPECT_FALSE(checked(d, 1020));
              plat_dlg_user_edit(d, 1341, "0.5");
              ok(d);
            }),
            1);
  EXPECT_EQ(emphasis_code, 99);
  EXPECT_DOUBLE_EQ(emphasis_width, 0.5);
}

TEST_F(OptionDialogs, DiscolorationLevelsFromTheMeasuredPoint) {
  // The third coordinate is the height; the button 1170 takes it over as the upper level, so 12.25
  // arrives without being typed.
  measure_state.picked_point[2] = 12.25;
  run(217, [](PlatWindow d) {
    EXPECT_FALSE(enabled(d, 1018));
    plat_dlg_user_click(d, 1017);
    plat_dlg_user_click(d, 1170);
    plat_dlg_user_edit(d, 1019, "-3");
    ok(d);
  });
  EXPECT_EQ(color_set.discoloration_on, 1);
  EXPECT_FLOAT_EQ(color_set.discoloration_upper, 12.25f);
  EXPECT_FLOAT_EQ(color_set.discoloration_lower, -3.0f);
}

TEST_F(OptionDialogs, EnglishTitles) {
  app_state.english_ui = 1;
  run(236, [](PlatWindow d) {
    EXPECT_EQ(plat_get_window_text(d), "Optional Block Skip");
    cancel(d);
  });
}

TEST_F(OptionDialogs, NumbersOutsideTheTableAreCancelled) {
  // An unknown number ends as 0, the same result as a cancel, so callers need no separate error
  // path. The second call asks the option runner itself.
  EXPECT_EQ(app_run_modal_dialog(owner_, 999), 0);
  EXPECT_EQ(dlg_run_option_dialog(owner_, 148), 0);
}

}  // namespace
