#pragma once

#include <QString>
#include <string>
#include <vector>

#include "ui/Uprincipal.h"
#include "tests/support/FakePlatform.h"

class QAbstractButton;
class QWidget;

// The operator's steps on the calculation page, through the real controls: for the window tests
// and for the program that drives the window in a process of its own. Nothing here asserts.
namespace cardsteps {

// A day as the operator types it: the day number, the daily hours and the four times.
struct Day {
    int dia;
    const char* diaria;
    const char* e1p;
    const char* s1p;
    const char* e2p;
    const char* s2p;
};

void click(QAbstractButton* button);
// Focuses the field, selects its whole text and types over it, character by character (a character
// outside printable ASCII, control and astral ones included, arrives as the typed text of one
// key).
void typeInto(QWidget* edit, const QString& text);
void typeText(QWidget* widget, const QString& text);
// Types the four digits of a time "hh:mm" over the field's old time.
void typeTime(QWidget* edit, const char* time);
void fillDay(Tfrmprincipal& window, const Day& day);

// "&Incluir Funcionário", then the name typed and the month picked by its index (0 to 11) or,
// when `month` is not empty, typed.
void openCard(Tfrmprincipal& window, const QString& name, int monthIndex,
              const QString& month = {});
// Types the day, calculates it (a short day answered Yes) and saves it into the card; the next
// day is started first unless it is the card's first.
void saveDay(Tfrmprincipal& window, testsupport::FakeDialogs& dialogs, const Day& day, bool first);

}  // namespace cardsteps
