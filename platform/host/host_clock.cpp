/*
 * Formats the current local time as date text on each call, keeping no state.
 */
#include "platform/host/host_clock.h"

#include <cstdio>
#include <ctime>

namespace korv {

std::string HostDateText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  // tm_mon 0 is January and tm_year 124 is 2024.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

}  // namespace korv
