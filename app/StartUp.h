#pragma once

#include <string>

#include "platform/Platform.h"

class Tfrmprincipal;

namespace startup {

// The start after the splash: the alias steps (data::registerHoras) in the program's session,
// then the main window, created but not yet shown.
// When an alias step fails, its own text is shown in the standard error box and written to the
// standard error stream, no window is created and nullptr is returned: the program is to end.
Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder);

}  // namespace startup
