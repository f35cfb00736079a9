#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

// How far a piece of work off the window's thread has got, and whether the operator asked it to
// stop. The work reports as it goes and asks often; both are safe from any thread.
class WorkProgress {
  public:
    virtual ~WorkProgress() = default;
    // `done` of `total` steps (cards, lines, bytes...); a total of 0 shows a busy bar.
    virtual void Report(std::int64_t done, std::int64_t total) = 0;
    // A new text under the title ("Cartão 12 de 300", "Conferindo o arquivo...").
    virtual void Say(const QString& text) = 0;
    // True once the operator cancelled: the work should leave nothing behind and return.
    virtual bool Stopped() const = 0;
};

enum class WorkEnd { Finished, Cancelled };

// Runs `work` on a thread of its own while a modal progress box (`title`, `label`, a
// "Cancelar" button, Esc) shows how far it got; the box appears only when the work takes more
// than a moment. The window's own events go on meanwhile (its clock ticks), but it takes no
// input. Returns once the work has returned: Cancelled when the operator asked it to stop
// (whatever the work did then), else Finished. A failure of the work is thrown again here, on
// the window's thread. `work` must not touch widgets or the window's queries: it runs beside
// them.
WorkEnd runInBackground(QWidget* parent, const QString& title, const QString& label,
                        const std::function<void(WorkProgress&)>& work);
