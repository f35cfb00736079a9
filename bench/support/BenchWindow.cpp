/*
 * Runs the program's main window for benchmarks, on a temporary database and fake platform
 * services. The constructor fills the database and wires the fakes before it makes the window,
 * then lets the events settle. EnterCard drives the form through its own fields and buttons, so
 * the program's own handlers do the work. The destructor goes the other way: queries, window, then
 * folder.
 */
#include "bench/support/BenchWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableView>

#include "bench/support/Cards.h"
#include "bench/support/UntilIdle.h"

namespace benchsupport {

namespace {

// Adds to a total owned by the opener, because each Open hands its destination over to the caller.
// The opener has to outlive every destination it made.
class CountingDestination : public print::Destination {
  public:
    explicit CountingDestination(std::size_t& bytes) : bytes_(bytes) {}
    void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
    void Close() override {}

  private:
    std::size_t& bytes_;
};

}  // namespace

std::unique_ptr<print::Destination> CountingDestinations::Open(const std::string&) {
    ++opened;
    return std::make_unique<CountingDestination>(bytes);
}

BenchWindow::BenchWindow(int cards) : folder_(std::make_unique<testsupport::TempDataFolder>()) {
    // The database is replaced while nothing has it open yet, so this comes before the window.
    copyCards(folder_->DatabaseFile(), cards);
    fakes.printers.names = {"Epson em LPT1:"};
    fakes.destinationsInUse = &destinations;
    services_.emplace(fakes.Get());
    window_ = new Tfrmprincipal(*services_);
    window_->show();
    QApplication::setActiveWindow(window_);
    processEventsUntilIdle();
}

BenchWindow::~BenchWindow() {
    if (window_) {
        // A query still pending is cancelled before the window that holds it goes away.
        for (data::Query* q : {&window_->qryFicha, &window_->qryInfo}) {
            if (q->Pending()) {
                q->Cancel();
            }
        }
        window_->close();
        // Deferred deletions are delivered by name here, since a plain event pass may leave them
        // queued. If the window is deleted by one of them, window_ turns null and the delete below
        // does nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window_.data();
    }
    processEventsUntilIdle();
    folder_.reset();
}

void BenchWindow::Click(QAbstractButton* button) {
    button->click();
}

void BenchWindow::EnterCard(int days) {
    Ui::Tfrmprincipal& f = ui();
    Click(f.btnCalcF);
    f.edtnomefunc->setText(QString::fromUtf8(kFinalizedName));
    f.cbxmes->setCurrentIndex(2);  // "Março"
    f.edtdiaria->setText(QStringLiteral("08:00"));
    f.edte1p->setText(QStringLiteral("08:00"));
    f.edts1p->setText(QStringLiteral("12:00"));
    f.edte2p->setText(QStringLiteral("13:00"));
    f.edts2p->setText(QStringLiteral("22:30"));
    // For 3 days this calculates and saves three times but moves the day on only twice.
    for (int d = 1; d <= days; ++d) {
        if (d > 1) {
            Click(f.btnCalcD);  // the day goes up by one; the times stay
        }
        Click(f.btnecalc);
        Click(f.btnSalvC);
    }
}

int BenchWindow::GridRows() const {
    return ui().DBGrid1->model()->rowCount();
}

std::string BenchWindow::UnexpectedBox(int messagesAllowed) const {
    int messages = 0;
    for (const testsupport::Box& b : fakes.dialogs.shown) {
        // Questions always pass. With messagesAllowed = 1 the first message passes and the second
        // is returned.
        if (b.kind == testsupport::Box::Question ||
            (b.kind == testsupport::Box::Message && ++messages <= messagesAllowed)) {
            continue;
        }
        return b.text.toStdString();
    }
    return {};
}

void useOffscreenPlatform() {
    // Qt reads the variable when the application object is made, so this has to run before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace benchsupport
