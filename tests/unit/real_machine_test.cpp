// The real machine without its terminal: the clock, and what a program
// leaves on the normal screen when it ends. Nothing here draws, so the
// terminal is never started and the tty is never touched.
#include "platform/real_machine.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace korv {
namespace {

TEST(RealMachine, Clock) {
  RealMachine machine;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[16];
  std::strftime(expected, sizeof expected, "%m-%d-%Y", &local);
  std::string date = machine.SystemDate();
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d-\d\d-\d\d\d\d)"))) << date;
  if (local.tm_hour != 23 || local.tm_min != 59) {
    EXPECT_EQ(date, expected);  // not in the last minute of a day: the date may change between the readings
  }

  double seconds = machine.SecondsSinceMidnight();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
  double a = machine.MonotonicSeconds();
  double b = machine.MonotonicSeconds();
  EXPECT_LE(a, b);
}

TEST(RealMachine, ProgramThatNeverDrawsLeavesNothing) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  { RealMachine machine; }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RealMachine, LastScreenThenReportsAtTheEnd) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    RealMachine machine;
    VideoBuffer& video = machine.Video();
    const std::string notice = "DATA DISK NOT INITIALIZED, SEE DOCUMENTATION";
    for (std::size_t i = 0; i < notice.size(); ++i)
      video.At(2, static_cast<int>(i) + 1).ch = static_cast<std::uint8_t>(notice[i]);
    video.At(1, 1).ch = 205;
    machine.ReportAtExit("RFILE.DAT: file not found");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\xE2\x95\x90\nDATA DISK NOT INITIALIZED, SEE DOCUMENTATION\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "RFILE.DAT: file not found\n");
}

// Every report at exit starts with the program's name; one that names it
// already is left as it is.
TEST(RealMachine, ReportsStartWithTheProgramsName) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    RealMachine machine("XFERDISK");
    machine.ReportAtExit("the terminal type TERM=nosuchterm is not known\n");
    machine.ReportAtExit("XFERDISK: drive B failed.\nNothing was written to drive B.\n");
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "XFERDISK: the terminal type TERM=nosuchterm is not known\n"
            "XFERDISK: drive B failed.\nNothing was written to drive B.\n");
}

}  // namespace
}  // namespace korv
