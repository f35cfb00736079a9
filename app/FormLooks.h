#pragma once

class QApplication;
class QMainWindow;
class QTranslator;

namespace Ui {
class Tfrmprincipal;
}

// What the program sets up for the whole process before its first window: the application's
// name and desktop entry, the substitutes of the forms' fonts, and Qt's own texts in
// Portuguese (through `translator`, which must outlive the application's use of it).
void prepareApplication(QTranslator& translator);

// The main window's form as the operator sees it, without any of its behaviour: its size, the
// fonts and colours of its controls, the pictures of its buttons and of the About page, and
// the window icon. The form (`ui`) must have been set up on `window`.
void dressMainForm(QMainWindow& window, Ui::Tfrmprincipal& ui);
