#pragma once

#include <QPointer>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ui/Uprincipal.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDataFolder.h"
#include "ui_Uprincipal.h"

class QAbstractButton;

namespace benchsupport {

// Printout destinations that only count the bytes they get, so a printout of many cards costs
// no memory of its own.
class CountingDestinations : public print::DestinationOpener {
  public:
    std::unique_ptr<print::Destination> Open(const std::string& name) override;
    std::size_t bytes = 0;
    int opened = 0;
};

// The real main window over a temporary data folder whose table holds `cards` stored cards,
// with the fakes of the tests for the platform (the boxes answered from a queue, no sound, one
// printer on a parallel port) and counting destinations. Shown and idle on its information
// page once made.
class BenchWindow {
  public:
    explicit BenchWindow(int cards);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    Tfrmprincipal& Window() const { return *window_; }
    Ui::Tfrmprincipal& ui() const { return *window_->Form(); }
    const testsupport::TempDataFolder& Folder() const { return *folder_; }

    // Clicks a button as the mouse would (nothing happens when it is disabled).
    static void Click(QAbstractButton* button);
    // Opens a new card and calculates and saves `days` days of it (see Cards.h for the times),
    // as the operator does between "&Incluir Funcionário" and "&Finalizar Calculos".
    void EnterCard(int days);
    // The number of cards the card list shows.
    int GridRows() const;
    // Empty when every box shown so far is one the benchmark expects; else the first other.
    std::string UnexpectedBox(int messagesAllowed = 0) const;

    testsupport::FakePlatform fakes;
    CountingDestinations destinations;

  private:
    std::unique_ptr<testsupport::TempDataFolder> folder_;
    std::optional<platform::Platform> services_;
    QPointer<Tfrmprincipal> window_;
};

// Makes sure Qt's offscreen platform is used, unless another one was asked for.
void useOffscreenPlatform();

}  // namespace benchsupport
