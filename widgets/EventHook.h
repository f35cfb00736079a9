#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <initializer_list>
#include <vector>

// Hands the events of chosen types that one object receives to a function before the object
// sees them; the function returns true to drop the event. Made with onEvents, as a child of an
// owner: destroying the owner ends the hook.
class EventHook : public QObject {
public:
    using Handler = std::function<bool(QEvent*)>;

    EventHook(QObject* owner, QObject* watched, std::initializer_list<QEvent::Type> types,
              Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* watched_;
    std::vector<QEvent::Type> types_;
    Handler handler_;
};

// Hooks `handler` to the events of `types` that `watched` receives, for as long as `owner`
// lives. Never throws beyond std::bad_alloc; the handler must not throw.
void onEvents(QObject* owner, QObject* watched, std::initializer_list<QEvent::Type> types,
              EventHook::Handler handler);
