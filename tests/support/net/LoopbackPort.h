#pragma once

namespace testsupport {

// A TCP port on 127.0.0.1 that is free now (the kernel's choice for a socket bound to port 0).
// Another process may take it before the caller binds it. Throws std::runtime_error.
int freeLoopbackPort();

}  // namespace testsupport
