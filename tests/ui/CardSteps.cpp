/*
 * Drives the main window much as an operator would, through mouse clicks and key strokes sent to
 * its widgets, so that the window's own handlers do the work. A day passes from saveDay through
 * fillDay and typeTime to typeInto, which selects a field's old content so that typeText's keys
 * replace it. openCard comes before a card's first saveDay.
 */
#include "tests/ui/CardSteps.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "ui_Uprincipal.h"

namespace cardsteps {

void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // A character outside the basic plane takes two QChars and must go as one event: an emoji
        // gives length 2 and moves i one further, "é" or a lone surrogate gives 1.
        const qsizetype length =
            c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length - 1;
    }
}

void typeInto(QWidget* edit, const QString& text) {
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Selected as a double click or a drag would: the day field takes no Ctrl+A.
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit)) {
        spin->selectAll();
    }
    typeText(edit, text);
    QApplication::processEvents();
}

void typeTime(QWidget* edit, const char* time) {
    QString digits = QString::fromUtf8(time);
    // "08:00" is typed as 0800.
    digits.remove(QLatin1Char(':'));
    typeInto(edit, digits);
}

void fillDay(Tfrmprincipal& window, const Day& day) {
    Ui::Tfrmprincipal& ui = *window.Form();
    typeInto(ui.edtdia, QString::number(day.dia));
    typeTime(ui.edtdiaria, day.diaria);
    typeTime(ui.edte1p, day.e1p);
    typeTime(ui.edts1p, day.s1p);
    typeTime(ui.edte2p, day.e2p);
    typeTime(ui.edts2p, day.s2p);
}

void openCard(Tfrmprincipal& window, const QString& name, int monthIndex, const QString& month) {
    Ui::Tfrmprincipal& ui = *window.Form();
    click(ui.btnCalcF);
    typeInto(ui.edtnomefunc, name);
    ui.cbxmes->setCurrentIndex(monthIndex);
    // An empty month keeps the entry chosen by monthIndex; otherwise the text is typed over it.
    if (!month.isEmpty()) {
        // The month's list drops down when the box is entered; it is closed before typing.
        ui.cbxmes->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ui.cbxmes->hidePopup();
        QTest::keyClick(ui.cbxmes->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        typeText(ui.cbxmes->lineEdit(), month);
        QApplication::processEvents();
    }
}

void saveDay(Tfrmprincipal& window, testsupport::FakeDialogs& dialogs, const Day& day, bool first) {
    Ui::Tfrmprincipal& ui = *window.Form();
    if (!first) {
        click(ui.btnCalcD);
    }
    fillDay(window, day);
    // Queued before the click, because the question would come up while the click is being
    // handled.
    dialogs.AnswerNext(true);  // a short day is confirmed
    click(ui.btnecalc);
    // A day that raised no question leaves its Yes unused; dropped here, it cannot answer a later
    // one.
    dialogs.answers.clear();
    click(ui.btnSalvC);
}

}  // namespace cardsteps
