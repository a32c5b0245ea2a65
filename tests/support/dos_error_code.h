// The code of the DosError a step raises, for tests that check which DOS
// error an operation reports rather than only that it throws.
#pragma once

#include <functional>
#include <string>

namespace korv::test {

// The code of the DosError `step` raises (0 when it raises none); with
// `text`, also the error's message.
int CodeOf(const std::function<void()>& step, std::string* text = nullptr);

}  // namespace korv::test
