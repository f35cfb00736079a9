#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmSplash;
}

// The splash window: shown before anything else at start-up and left on the screen behind the
// main window until the program ends.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

private:
    std::unique_ptr<Ui::TfrmSplash> ui;
};

// The one splash window, created, shown and painted by showSplash().
extern TfrmSplash* frmSplash;
TfrmSplash* showSplash();
