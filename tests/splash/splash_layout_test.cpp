// The splash layout: where every element goes for a client size and a progress value, the
// clamped percentage and its label, the centred origin, and when the refresh timer repaints.
#include "splash/splash_layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "splash/splash_window.h"
#include "texts/user_texts.h"

namespace quillmar {
namespace {

// Turns each UTF-16 unit into one char, so the result is right only for ASCII text such as the
// digits and percent sign of the label.
std::string Narrow(const WideString& text) {
  return std::string(text.begin(), text.end());
}

// One row of the progress table. The fill's right edge is 22 + 396 * percent / 100 in whole
// numbers, where 396 is the track's width at W = 440.
struct ProgressCase {
  const char* name;
  std::int32_t progress;
  std::int32_t percent;    // clamped value
  std::int32_t fillRight;  // right edge of the fill at W = 440 (exclusive)
  const char* label;
};

class SplashProgressLayout : public testing::TestWithParam<ProgressCase> {};

// The fill's left, top and bottom edges are the same for every row; only its right edge and the
// label follow the progress.
TEST_P(SplashProgressLayout, ClampsAndFillsTheTrackAtW440) {
  const ProgressCase& c = GetParam();
  SplashLayout layout = ComputeSplashLayout(kSplashWidth, kSplashHeight, c.progress);
  EXPECT_EQ(layout.percent, c.percent);
  EXPECT_EQ(layout.fill.left, 22);
  EXPECT_EQ(layout.fill.top, 100);
  EXPECT_EQ(layout.fill.right, c.fillRight);
  EXPECT_EQ(layout.fill.bottom, 116);
  EXPECT_EQ(Narrow(layout.labelText), c.label);
  // Out-of-range progress must not push the fill past the track: 250 is clamped to 100 and ends at
  // 418, the track's own end.
  EXPECT_LE(layout.fill.right, layout.track.right);
}

// The division drops the fraction: 1 gives 3.96, so 3 pixels and an edge at 25; 5 gives 19.8, so
// 19 and 41; 99 gives 392.04, so 392 and 414. The rows at -5 and 250 must match those at 0 and 100
// in both edge and label.
INSTANTIATE_TEST_SUITE_P(
    Table, SplashProgressLayout,
    testing::Values(ProgressCase{"BelowZeroPaintsLikeZero", -5, 0, 22, "0%"},
                    ProgressCase{"ZeroIsAnEmptyFill", 0, 0, 22, "0%"},
                    ProgressCase{"OneFillsThreePixels", 1, 1, 25, "1%"},
                    ProgressCase{"FiveAfterInflation", 5, 5, 41, "5%"},
                    ProgressCase{"HalfWay", 50, 50, 220, "50%"},
                    ProgressCase{"NinetyNineLeavesFourPixels", 99, 99, 414, "99%"},
                    ProgressCase{"HundredMeetsTheTrackEnd", 100, 100, 418, "100%"},
                    ProgressCase{"AboveHundredPaintsLikeHundred", 250, 100, 418, "100%"}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

// Fixes the absolute places at 440 x 170. The right-hand values derive from the width: 440 - 22 =
// 418 for the bar and text boxes, 440 - 62 = 378 for the label. The fill is left to the progress
// table.
TEST(SplashLayout, PlacesEveryElementForTheWindowAsCreated) {
  SplashLayout layout = ComputeSplashLayout(440, 170, 50);
  auto expectRect = [](const SplashRect& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
  };
  auto expectPoint = [](const SplashPoint& p, int x, int y) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
  };
  expectRect(layout.client, 0, 0, 440, 170);
  expectRect(layout.frame, 1, 1, 439, 169);
  expectPoint(layout.icon, 22, 30);
  // The text boxes: from the texts' places to the bar's right end, each down to what follows.
  expectRect(layout.title, 92, 30, 418, 62);
  // The status box starts where the title box ends, at 62, and stops at the track's top, 100, so
  // the text boxes overlap neither each other nor the bar.
  expectRect(layout.status, 92, 62, 418, 100);
  expectRect(layout.track, 22, 100, 418, 116);
  expectPoint(layout.label, 378, 122);
}

// The right-hand elements follow the client width, the frame the height; the left ones stay.
TEST(SplashLayout, FollowsTheClientSize) {
  // At width 300 the bar and text boxes end at 300 - 22 = 278 and the label starts at 300 - 62 =
  // 238. Progress 100 makes the fill's end coincide with the track's.
  SplashLayout layout = ComputeSplashLayout(300, 120, 100);
  EXPECT_EQ(layout.client.right, 300);
  EXPECT_EQ(layout.client.bottom, 120);
  EXPECT_EQ(layout.frame.right, 299);
  EXPECT_EQ(layout.frame.bottom, 119);
  EXPECT_EQ(layout.track.right, 278);
  EXPECT_EQ(layout.fill.right, 278);
  EXPECT_EQ(layout.label.x, 238);
  EXPECT_EQ(layout.title.left, 92);
  EXPECT_EQ(layout.title.right, 278);
  EXPECT_EQ(layout.status.right, 278);
  // (300 - 44) * 33 / 100 = 84.48, truncated: product first, then the division.
  EXPECT_EQ(ComputeSplashLayout(300, 120, 33).fill.right, 22 + 84);
}

// One screen size and the window origin expected for it: half of what the screen has beyond 440 x
// 170, negative when the screen is smaller than the window.
struct OriginCase {
  const char* name;
  std::int32_t screenWidth;
  std::int32_t screenHeight;
  std::int32_t left;
  std::int32_t top;
};

class SplashOrigin : public testing::TestWithParam<OriginCase> {};

// For 1920 x 1080 the origin is (1920 - 440) / 2 = 740 and (1080 - 170) / 2 = 455.
TEST_P(SplashOrigin, CentresOnThePrimaryScreen) {
  const OriginCase& c = GetParam();
  SplashPoint origin = SplashWindowOrigin(c.screenWidth, c.screenHeight);
  EXPECT_EQ(origin.x, c.left);
  EXPECT_EQ(origin.y, c.top);
}

// The origin is not clamped to the screen: a width of 400 gives -40 / 2 = -20. An odd spare pixel
// is dropped, so 441 gives 1 / 2 = 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SplashOrigin,
    testing::Values(OriginCase{"Screen1280x1024", 1280, 1024, 420, 427},
                    OriginCase{"Screen1920x1080", 1920, 1080, 740, 455},
                    OriginCase{"Screen400WideGoesNegative", 400, 300, -20, 65},
                    // -1 / 2 truncates toward zero: 0, not -1.
                    OriginCase{"OnePixelTooSmallTruncatesTowardZero", 439, 169, 0, 0},
                    OriginCase{"OddSizes", 441, 171, 0, 0},
                    OriginCase{"NoScreen", 0, 0, -220, -85}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

// However narrow the window, a text box never begins right of where it ends, and it stays
// inside the client area whenever the window is wide enough to hold its start.
TEST(SplashLayout, TextBoxesStayInsideTheWindow) {
  // The limit is 114 = 92 + 22, the text's left edge plus the right margin; 113 and 115 test
  // either side of it.
  for (std::int32_t width : {0, 50, 92, 113, 114, 115, 200, 440, 1000}) {
    SCOPED_TRACE(width);
    SplashLayout layout = ComputeSplashLayout(width, kSplashHeight, 0);
    for (const SplashRect& box : {layout.title, layout.status}) {
      EXPECT_LE(box.left, box.right);
      // Below 114 a box starting at 92 cannot also end by width - 22, so only the order of its
      // edges is checked there.
      if (width >= 114) {
        EXPECT_LE(box.right, width - 22);
      }
    }
  }
}

// Sizes count UTF-16 units, and each character here takes one: the title is 14 + 4 = 18, the
// status 12 + 3 = 15. A changed text must change these numbers too.
TEST(SplashTexts, BuiltInTitleAndStatus) {
  WideString title(kDefaultSplashTitle);
  WideString status(kDefaultSplashStatus);
  EXPECT_EQ(title.size(), 18u);
  EXPECT_EQ(status.size(), 15u);
  EXPECT_EQ(title.substr(0, 14), u"QUILLMAR  //  ");
  EXPECT_EQ(title.substr(14), u"\u90E8\u7F72\u534F\u8BAE");
  EXPECT_EQ(status[8], u'\uFF0C');  // full-width comma
  EXPECT_EQ(status.substr(12), u"...");
}

// The painted percentage is already clamped, while progress is the raw value and may lie outside 0
// to 100.
struct RepaintCase {
  const char* name;
  std::int32_t paintedPercent;
  std::int32_t progress;
  bool repaint;
};

class SplashRepaint : public testing::TestWithParam<RepaintCase> {};

// Progress has to be clamped before the comparison; otherwise a value of -5 or 250 would never
// equal the painted one and would ask for a repaint each time.
TEST_P(SplashRepaint, OnlyWhenTheShownPercentageIsStale) {
  const RepaintCase& c = GetParam();
  EXPECT_EQ(SplashNeedsRepaint(c.paintedPercent, c.progress), c.repaint);
}

// With 100 painted, 250 changes nothing on screen; with 94 painted, the same 250 shows as 100 and
// needs a repaint.
INSTANTIATE_TEST_SUITE_P(
    Table, SplashRepaint,
    testing::Values(RepaintCase{"Unchanged", 5, 5, false},
                    RepaintCase{"Raised", 5, 6, true},
                    RepaintCase{"Completed", 94, 100, true},
                    RepaintCase{"NegativeShownAsZero", 0, -5, false},
                    RepaintCase{"BeyondHundredShownAsHundred", 100, 250, false},
                    RepaintCase{"BeyondHundredAfterLess", 94, 250, true}),
    [](const testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

// A null source is allowed and reads as 0, so the splash can be laid out with an empty bar and the
// label "0%".
TEST(SplashProgressSource, IsZeroWithoutAValue) {
  EXPECT_EQ(ReadSplashProgress(nullptr), 0);
  EXPECT_EQ(Narrow(ComputeSplashLayout(kSplashWidth, kSplashHeight, ReadSplashProgress(nullptr)).labelText), "0%");
}

// The reader passes -5 through as it is, since clamping belongs to the layout and the repaint
// check. The second read must see the stored 42, so the value may not be cached.
TEST(SplashProgressSource, ReadsTheCurrentValueUnclamped) {
  std::atomic<std::int32_t> progress{-5};
  EXPECT_EQ(ReadSplashProgress(&progress), -5);
  progress.store(42);
  EXPECT_EQ(ReadSplashProgress(&progress), 42);
}

}  // namespace
}  // namespace quillmar
