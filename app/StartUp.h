#pragma once

#include <string>

#include "ui/FormLooks.h"  // startup::speakPortuguese
#include "platform/Platform.h"

class Tfrmprincipal;

namespace startup {

// The start after the splash: the alias steps (data::registerHoras) in the program's session,
// the quick looks at the database (a damaged file, and companion files that cannot be written,
// are told; tables without the columns the program needs end the start), then the main window,
// created but not yet shown, with its daily check armed.
// When an alias step fails (its text: a Portuguese sentence, then the engine's own text), or the
// tables are refused, the reason is shown in the standard error box and written to the standard
// error stream, no window is created and nullptr is returned: the program is to end.
Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder);

}  // namespace startup
