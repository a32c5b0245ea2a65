// The one form in which every figure program reports a figure, so that
// scripts/run-bench can collect the rows of all of them into one table and
// tell whether each figure meets its target. A row is one line on standard
// output:
//
//   FIGURE|<figure>|<measured>|<baseline>|<unit>|<target>|<repetitions>|<spread>|<baseline is>
//
// <measured> and <baseline> are medians over the repetitions ("-" for no
// baseline); <target> is "ratio<=X" (measured / baseline at most X) or
// "max<=X" (measured at most X); <spread> is the range of the repetitions
// around the median in percent of it ("-" for a count). Anything else a
// program prints is commentary.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace korv::bench {

// The median and the spread (max - min, in percent of the median) of a set
// of repetitions.
struct Summary {
  double median = 0;
  double spreadPercent = 0;
  int repetitions = 0;
};

inline Summary Summarise(std::vector<double> values) {
  Summary s;
  s.repetitions = static_cast<int>(values.size());
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  if (s.median > 0) s.spreadPercent = (values.back() - values.front()) / s.median * 100;
  return s;
}

inline std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A figure set against a baseline measured in the same run.
inline void RatioRow(const std::string& figure, const Summary& measured, const Summary& baseline,
                     const std::string& unit, double maxRatio, const std::string& baselineIs) {
  double spread = std::max(measured.spreadPercent, baseline.spreadPercent);
  std::printf("FIGURE|%s|%s|%s|%s|ratio<=%s|%d|%.0f|%s\n", figure.c_str(), Number(measured.median).c_str(),
              Number(baseline.median).c_str(), unit.c_str(), Number(maxRatio).c_str(),
              std::min(measured.repetitions, baseline.repetitions), spread, baselineIs.c_str());
  std::fflush(stdout);
}

// A figure with a fixed limit (a count, a rate).
inline void LimitRow(const std::string& figure, const Summary& measured, const std::string& unit, double limit,
                     const std::string& note = "-") {
  std::printf("FIGURE|%s|%s|-|%s|max<=%s|%d|%.0f|%s\n", figure.c_str(), Number(measured.median).c_str(), unit.c_str(),
              Number(limit).c_str(), measured.repetitions, measured.spreadPercent, note.c_str());
  std::fflush(stdout);
}

}  // namespace korv::bench
