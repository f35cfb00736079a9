#pragma once

#include <string>

#include "platform/Platform.h"

class Tfrmprincipal;

namespace startup {

// What every start does with the alias "Horas", in this order: disconnect the engine's default
// session, read the alias configuration, delete "Horas" from it (a missing alias is no error),
// add it as a standard alias of the folder "Dados/" inside programFolder with the driver
// "PARADOX", save the configuration and reconnect. Throws the first step's failure
// (data::EngineError, with its own text); the steps after it are not done, so a damaged or
// unwritable configuration is left as it is.
void registerAlias(const std::string& programFolder);

// The start after the splash: the alias steps, then the main window, created but not yet shown.
// When an alias step fails, its own text is shown in the standard error box and written to the
// standard error stream, no window is created and nullptr is returned: the program is to end.
Tfrmprincipal* createMainWindow(platform::Platform& services, const std::string& programFolder);

}  // namespace startup
