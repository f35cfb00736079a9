#pragma once

#include <QString>

class QMainWindow;

namespace Ui {
class Tfrmprincipal;
}

// What the program sets up for the whole process before its first window: the application's
// name and desktop entry, and the substitutes of the forms' fonts. Never fails.
void prepareApplication();

namespace startup {

// Qt's own texts (the buttons of standard boxes, the menus of edit fields, file dialogs) in
// Brazilian Portuguese, from Qt's translations, whatever the desktop's language; and where the
// system's locale names no region (C, POSIX), pt_BR for dates. Call once the application object
// exists. Returns the catalogue loaded, or an empty text when Qt's Portuguese catalogue is
// missing (Qt's texts then stay in English).
QString speakPortuguese();

}  // namespace startup

// The main window's form as the operator sees it, without any of its behaviour: its size, the
// fonts and colours of its controls, the pictures of its buttons and of the About page, and
// the window icon. The form (`ui`) must have been set up on `window`.
void dressMainForm(QMainWindow& window, Ui::Tfrmprincipal& ui);
