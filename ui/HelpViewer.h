#pragma once

#include <QDialog>

class QPlainTextEdit;

// The operator's guide shown by the program itself, when the desktop has no program that opens
// text files: a window of its own, beside the main window, with the guide's text to be read,
// scrolled, selected and copied, never changed; Esc or "&Fechar" closes it.
class HelpViewer : public QDialog {
    Q_OBJECT

  public:
    // The viewer of `parent` showing `text`: the one already open, brought to the front, or a
    // new one, which is deleted when closed.
    static HelpViewer* Show(QWidget* parent, const QString& text);

    QPlainTextEdit* Text() const { return text_; }

  private:
    explicit HelpViewer(QWidget* parent);

    QPlainTextEdit* text_;
};
