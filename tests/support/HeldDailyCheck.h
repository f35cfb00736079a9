#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "data/cards/DailyCheck.h"

namespace testsupport {

// Holds every daily check made while it lasts at one of its moments (DailyCheck::Moments)
// until the check is asked to stop, so that a test stops it exactly there. A check that is
// never asked to stop goes on after a minute, so a test that fails ends instead of hanging.
class HeldDailyCheck {
public:
    enum class At { Checking, Copying };

    explicit HeldDailyCheck(At at) {
        auto hold = [reached = reached_](const std::atomic<bool>& stop) {
            *reached = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!stop && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        data::DailyCheck::Moments moments;
        (at == At::Checking ? moments.checking : moments.copying) = hold;
        data::DailyCheck::SetMoments(std::move(moments));
    }
    ~HeldDailyCheck() { data::DailyCheck::SetMoments({}); }
    HeldDailyCheck(const HeldDailyCheck&) = delete;
    HeldDailyCheck& operator=(const HeldDailyCheck&) = delete;

    // Whether a check has come to the moment, where it waits to be stopped.
    bool Reached() const { return *reached_; }
    // Waits until a check comes to the moment: false when none has in a minute.
    bool WaitUntilReached() const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!*reached_ && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return *reached_;
    }

private:
    std::shared_ptr<std::atomic<bool>> reached_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace testsupport
