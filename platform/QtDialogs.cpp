/*
 * Builds each modal box on the stack, runs it with exec() and turns the button pressed into the
 * result. Boxes with standard buttons share showBox; Choose builds its own because its buttons
 * come from the caller. Both paths pass the text through BoxText and show it as plain text, so
 * markup in a message appears literally.
 */
#include "platform/QtDialogs.h"

#include <QPushButton>
#include <algorithm>
#include <vector>

#include "platform/AppInfo.h"

namespace platform {

namespace {

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, QtDialogs::BoxText(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QString QtDialogs::BoxText(const QString& text) {
    QString t = text;
    // Pairs go first: "a\r\nb" becomes "a\nb", whereas replacing the lone "\r" first would leave
    // two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void QtDialogs::ShowMessage(const QString& text) {
    showBox(parent_, QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok,
            QMessageBox::Ok);
}

bool QtDialogs::Ask(const QString& text, const QString& title) {
    return showBox(parent_, QMessageBox::Question, title, text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

int QtDialogs::Choose(const QString& text, const QString& title, const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, BoxText(text), QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> buttons;
    for (const QString& answer : answers) {
        buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
    }
    // front() and back() below need at least one button; with no answers the box is not shown.
    if (buttons.empty()) {
        return -1;
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // Qt finds no escape button by itself among several that all have AcceptRole, and would then
    // ignore Esc.
    box.setEscapeButton(buttons.back());
    box.exec();
    // With three answers, pressing the second gives 1; a clicked button not in the list counts as
    // the last, 2.
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? static_cast<int>(buttons.size()) - 1
                                   : static_cast<int>(chosen - buttons.begin());
}

void QtDialogs::ShowError(const QString& text) {
    showBox(parent_, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void QtDialogs::ShowFailure(const QString& text) {
    showBox(parent_, QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok,
            QMessageBox::Ok);
}

}  // namespace platform
