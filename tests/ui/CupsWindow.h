#pragma once

#include "cupsd/CupsScheduler.h"
#include "platform/CupsDestinationOpener.h"
#include "platform/CupsPrinters.h"
#include "tests/support/MainWindowFixture.h"

namespace testsupport {

// The real main window over a CUPS scheduler of the test's own, with the real CUPS printers
// and destinations in place of the fakes. The test adds its queues first and then starts the
// window, whose show step lists them.
class CupsWindowTest : public MainWindowTest {
protected:
    // The scheduler is started with options (its filters, a slow printer, ...).
    explicit CupsWindowTest(CupsScheduler::Options options = {}) : cups(options) {}

    bool StartsWindow() const override { return false; }

    // Starts the window with the real printers, and destinations opened through `opener`
    // (the real CUPS opener when none is given).
    void StartWithCups(print::DestinationOpener* opener = nullptr) {
        fakes.printersInUse = &printers;
        fakes.destinationsInUse = opener != nullptr ? opener : &cupsOpener;
        StartWindow();
    }

    CupsScheduler cups;
    platform::CupsPrinters printers;
    platform::CupsDestinationOpener cupsOpener;
};

}  // namespace testsupport
