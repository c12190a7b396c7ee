// The view image commands on the headless layer: printing through the
// recorded printer (landscape, copies, scale), the clipboard receiving the
// view image, and the PNG files of the image save and the snapshot.
#include <filesystem>
#include <string>

#include "app/commands/cmd_edit.h"
#include "app/commands/cmd_print.h"
#include "app/window/window.h"
#include "platform/headless/clipboard_recorder.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "resources/commands.h"
#include "tests/test_util.h"
#include "tests/view/view_test_util.h"

namespace {

std::string chosen_path;
int choose(PlatWindow, int kind, std::string* path) {
  if (kind != EDIT_FILE_IMAGE) return 0;
  *path = chosen_path;
  return 1;
}

// Width and height from a PNG file's IHDR chunk; 0 when it is no PNG.
bool png_size(const std::string& bytes, int* w, int* h) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return false;
  auto be32 = [&](size_t at) {
    return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
           (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
  };
  *w = static_cast<int>(be32(16));
  *h = static_cast<int>(be32(20));
  return true;
}

class CmdPrintTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    plat_reset();
    headless_reset();
    app_state = AppState{};
    print_setup = PrintSetup{};
    headless_reset_devices();
    app_image_name.clear();
    window = plat_create_window(PlatWindowDesc{});
    make_block(5, 5, 1.0, 10);
    // An 800 x 600 view whose image is orange with a blue corner pixel.
    plat_surface_resize(&view_surface.view_bitmap, 1000, 700);
    plat_surface_fill(&view_surface.view_bitmap, view_surface.view_rect, plat_rgb(255, 128, 0));
    plat_surface_fill(&view_surface.view_bitmap, PlatRect{140, 15, 141, 16}, plat_rgb(0, 0, 255));
    display_options.basic_axis = 0;
  }
  void TearDown() override {
    app_file_chooser = nullptr;
    headless_reset_devices();
    print_setup = PrintSetup{};
    app_state = AppState{};
    plat_reset();
    ViewTest::TearDown();
  }
  void printer(int dpi, int copies) {
    headless_devices.has_printer = 1;
    headless_devices.default_printer.name = "stand-in";
    headless_devices.default_printer.dpi_x = headless_devices.default_printer.dpi_y = dpi;
    headless_devices.default_printer.copies = copies;
  }
  PlatWindow window = 0;
};

TEST_F(CmdPrintTest, PrintScalesTheViewToThePrinterAndPrintsEachCopy) {
  printer(600, 3);
  ASSERT_EQ(app_on_command(window, CMD_PRINT, 0), 1);
  ASSERT_EQ(headless_devices.pages.size(), 3u);
  for (const HeadlessPrintedPage& page : headless_devices.pages) {
    EXPECT_EQ(page.document, "MILVEX2000");
    EXPECT_EQ(page.width, 5000);  // 800 px at 96 dpi on a 600-dpi printer
    EXPECT_EQ(page.height, 3750);
    EXPECT_EQ(page.image.width, 800);
    EXPECT_EQ(plat_surface_get(page.image, 0, 0), plat_rgb(0, 0, 255));
    EXPECT_EQ(plat_surface_get(page.image, 799, 599), plat_rgb(255, 128, 0));
  }
  EXPECT_EQ(print_setup.printer.landscape, 1);
}

// The printed size for an image and a printable area: the printer's scale
// when the picture fits, else the largest size that fits, proportions kept.
TEST(PrintSize, KeepsTheScaleWhenItFitsElseFitsThePage) {
  struct Case {
    int iw, ih;
    double fx, fy;
    int pw, ph;
    int w, h;
  } cases[] = {
      {800, 600, 1, 1, 1084, 756, 800, 600},           // fits: as on the screen
      {1084, 756, 1, 1, 1084, 756, 1084, 756},         // exactly the area
      {1460, 947, 1, 1, 1084, 756, 1084, 703},         // a maximised view on A4 landscape: too wide
      {900, 947, 1, 1, 1084, 756, 718, 756},           // too tall
      {800, 600, 6.25, 6.25, 0, 0, 5000, 3750},        // the area not known: the scale alone
      {800, 600, 6.25, 6.25, 6774, 4724, 5000, 3750},  // 600 dpi, fits
      {1460, 947, 6.25, 6.25, 6774, 4724, 6774, 4393}, // 600 dpi, fitted
      {800, 600, 6.25, 3.125, 4000, 4000, 4000, 1500}, // unequal scales keep their ratio
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih) + " on " + std::to_string(c.pw) + "x" +
                 std::to_string(c.ph));
    int w = 0, h = 0;
    app_print_size(c.iw, c.ih, c.fx, c.fy, c.pw, c.ph, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_LE(w, c.pw > 0 ? c.pw : w);
    EXPECT_LE(h, c.ph > 0 ? c.ph : h);
  }
}

TEST_F(CmdPrintTest, APictureLargerThanThePageIsFittedToIt) {
  printer(600, 1);
  headless_devices.default_printer.page_width = 4000;
  headless_devices.default_printer.page_height = 2800;
  app_print_view(window);
  ASSERT_EQ(headless_devices.pages.size(), 1u);
  EXPECT_EQ(headless_devices.pages[0].width, 3733);  // 5000 x 3750 made 0.7467 times as large
  EXPECT_EQ(headless_devices.pages[0].height, 2800);
}

TEST_F(CmdPrintTest, TheSecondPrintProposesThePreviousChoice) {
  printer(300, 1);
  app_print_view(window);
  print_setup.printer.copies = 2;  // as chosen in the first dialog
  headless_devices.default_printer.dpi_x = 1200;  // not asked again
  app_print_view(window);
  EXPECT_EQ(headless_devices.print_dialogs, 2);
  EXPECT_EQ(headless_devices.last_dialog_printer.copies, 2);
  EXPECT_EQ(headless_devices.pages.size(), 3u);
  EXPECT_EQ(headless_devices.pages.back().width, 2500);
}

TEST_F(CmdPrintTest, NoPrinterCancelAndRasterlessPrinterPrintNothing) {
  EXPECT_EQ(app_print_view(window), 0);  // no default printer: quiet
  EXPECT_TRUE(headless_record.message_boxes.empty());
  printer(600, 1);
  headless_devices.print_dialog_answer = 0;
  EXPECT_EQ(app_print_view(window), 0);
  headless_devices.print_dialog_answer = 1;
  print_setup.printer.raster = 0;
  EXPECT_EQ(app_print_view(window), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "Cannot Print Raster Images");
  EXPECT_EQ(headless_record.message_boxes[0].caption, "Error");
  EXPECT_TRUE(headless_devices.pages.empty());
}

TEST_F(CmdPrintTest, ClipboardReceivesTheViewImageOnlyWithAWork) {
  ASSERT_EQ(app_copy_view_to_clipboard(window), 1);
  ASSERT_EQ(headless_devices.clipboard.size(), 1u);
  const PlatSurface& bitmap = headless_devices.clipboard[0];
  EXPECT_EQ(bitmap.width, 800);
  EXPECT_EQ(bitmap.height, 600);
  EXPECT_EQ(plat_surface_get(bitmap, 0, 0), plat_rgb(0, 0, 255));
  work_grid.state = WORK_NONE;
  EXPECT_EQ(app_copy_view_to_clipboard(window), 0);
  EXPECT_EQ(headless_devices.clipboard.size(), 1u);
}

TEST_F(CmdPrintTest, ImageSaveWritesThePngAndKeepsItsName) {
  TempDir dir;
  chosen_path = dir.path() + "view.png";
  EXPECT_EQ(app_on_command(window, CMD_SAVE_IMAGE, 0), 1);  // no chooser: cancelled
  EXPECT_TRUE(app_image_name.empty());
  app_file_chooser = choose;
  app_on_command(window, CMD_SAVE_IMAGE, 0);
  int w = 0, h = 0;
  ASSERT_TRUE(png_size(read_text(chosen_path), &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(app_image_name, chosen_path);
}

TEST_F(CmdPrintTest, SnapshotOverwritesTmpPngInTheCurrentFolder) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  write_text(dir.path() + "tmp.png", "old");
  ASSERT_EQ(app_show_view_snapshot(window), 1);
  int w = 0, h = 0;
  ASSERT_TRUE(png_size(read_text(dir.path() + "tmp.png"), &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

// A PNG that cannot be written (its folder is missing, or "tmp.png" is a
// folder) is said so with its path; nothing is opened.
TEST_F(CmdPrintTest, AnImageThatCannotBeWrittenIsReported) {
  TempDir dir;
  app_state.english_ui = 1;
  app_file_chooser = choose;
  chosen_path = dir.path() + "gone/view.png";
  EXPECT_EQ(app_save_view_image(window), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 1u);
  EXPECT_EQ(headless_record.message_boxes[0].text, "The image could not be written.\n" + chosen_path);
  EXPECT_EQ(headless_record.message_boxes[0].caption, "Save Image");
  ScopedCwd cwd(dir.path());
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "tmp.png"));
  EXPECT_EQ(app_show_view_snapshot(window), 0);
  ASSERT_EQ(headless_record.message_boxes.size(), 2u);
  EXPECT_EQ(headless_record.message_boxes[1].text, "The image could not be written.\n" + dir.path() + "tmp.png");
}

}  // namespace
