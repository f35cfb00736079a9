#include "widgets/EditLink.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "widgets/TimeEdit.h"

EditLink::EditLink(EditRecord& record) : record_(record) {}

EditLink::~EditLink() = default;

void EditLink::Bind(QLineEdit* edit, const char* fieldName) {
    bindings_.push_back({edit, fieldName, false});
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        if (Binding* b = find(edit)) {
            b->modified = true;
        }
    });
    show(bindings_.back());
}

EditLink::Binding* EditLink::find(const QObject* edit) {
    for (Binding& b : bindings_) {
        if (b.edit == edit) {
            return &b;
        }
    }
    return nullptr;
}

bool EditLink::EditFocused() const {
    for (const Binding& b : bindings_) {
        if (b.edit->hasFocus()) {
            return true;
        }
    }
    return false;
}

void EditLink::show(Binding& b) {
    b.modified = false;
    b.edit->setText(record_.RecordState() == EditRecord::State::Closed ? QString()
                                                                       : record_.Text(b.field));
}

void EditLink::RecordChanged() {
    const bool pending = record_.RecordState() == EditRecord::State::Editing;
    for (Binding& b : bindings_) {
        // While the row is being edited, text the operator has typed and not yet handed over
        // stays in its edit.
        if (!(pending && b.modified)) {
            show(b);
        }
    }
}

void EditLink::take(Binding& b) {
    if (!b.modified) {
        return;
    }
    try {
        record_.SetText(b.field, maskedText(b.edit));
    } catch (...) {
        b.edit->setFocus();
        b.edit->selectAll();
        throw;
    }
    b.modified = false;
    show(b);
}

void EditLink::UpdateRecord() {
    for (Binding& b : bindings_) {
        take(b);
    }
}

void EditLink::checkLeftEdit(QLineEdit* edit) {
    Binding* b = find(edit);
    // The operator came back to the edit meanwhile, or something already took its text.
    if (b == nullptr || !b->modified || edit->hasFocus()) {
        return;
    }
    try {
        take(*b);
    } catch (const std::exception& e) {
        if (OnFailure) {
            OnFailure(e);
        }
        edit->setFocus();
        edit->selectAll();
    }
}

bool EditLink::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool changesText = !key->text().isEmpty() || key->key() == Qt::Key_Backspace ||
                                 key->key() == Qt::Key_Delete;
        if (changesText && !edit->isReadOnly()) {
            if (record_.RecordState() == EditRecord::State::Closed) {
                return true;  // nothing to edit: the key is dropped
            }
            if (record_.RecordState() == EditRecord::State::Browsing) {
                try {
                    record_.StartEditing();  // typing starts editing the row
                } catch (const std::exception& e) {
                    if (OnFailure) {
                        OnFailure(e);
                    }
                    return true;
                }
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Turning to another window or opening a menu does not leave the edit: its focus comes
        // back with the window or when the menu closes.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            return false;
        }
        // Checked once the focus has settled, so that a refusal box never opens inside the
        // focus change itself.
        QTimer::singleShot(0, this, [this, edit] { checkLeftEdit(edit); });
    }
    return false;
}
