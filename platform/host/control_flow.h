// The base of the exceptions that are no error but a way out: each carries
// the program to a fixed place further up (the main menu, the end of the
// run) and is never reported as a failure. They do not derive from
// std::exception, so a handler of failures (catch std::exception, the
// tool's last resort) never swallows one; code that must let every one of
// them pass catches ControlFlow and rethrows. docs/architecture.md lists
// them and who catches each.
#pragma once

namespace korv {

struct ControlFlow {};

}  // namespace korv
