/*
 * Runs a handler for chosen event types on one watched object; the handler's true stops the event
 * there, and false lets it go on.
 */
#include "widgets/EventHook.h"

#include <algorithm>

EventHook::EventHook(QObject* owner, QObject* watched, std::initializer_list<QEvent::Type> types,
                     Handler handler)
    : QObject(owner), watched_(watched), types_(types), handler_(std::move(handler)) {
    watched_->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ &&
        std::find(types_.begin(), types_.end(), event->type()) != types_.end()) {
        return handler_(event);
    }
    return false;
}

void onEvents(QObject* owner, QObject* watched, std::initializer_list<QEvent::Type> types,
              EventHook::Handler handler) {
    // The pointer is not kept: the hook is a child of owner, which deletes it.
    new EventHook(owner, watched, types, std::move(handler));
}
