#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;

// The record that data-aware edits show and change: named fields of one row, read and set as
// text. A data link gives it over its query.
class EditRecord {
public:
    enum class State { Closed, Browsing, Editing };

    virtual ~EditRecord() = default;
    virtual State RecordState() const = 0;
    // Starts editing the record. Throws std::exception with the refusal's text.
    virtual void StartEditing() = 0;
    // A field's value as an edit shows it; "" for none. Only called while not Closed.
    virtual QString Text(const std::string& field) const = 0;
    // Sets a field from an edit's text. Throws std::exception with the refusal's text (a time
    // that is not a valid time of day); the field keeps its value then.
    virtual void SetText(const std::string& field, const QString& text) = 0;
};

// Binds data-aware edits to the fields of a record: the edits show the record, typing into one
// starts editing it, and an edit's text goes into its field when the edit is left or the record
// is about to be written. A field that refuses the text keeps the operator in the edit with its
// text selected. The record's owner tells the link when the record changes (RecordChanged).
class EditLink : public QObject {
    Q_OBJECT
public:
    // `record` must outlive the link.
    explicit EditLink(EditRecord& record);
    ~EditLink() override;

    void Bind(QLineEdit* edit, const char* fieldName);

    // Gives the text of every edit changed since it was last taken into the record. On a
    // refusal the edit gets the focus back with its text selected and the failure goes on.
    void UpdateRecord();
    // The same, as leaving a page needs it.
    void UpdateFocusedEdit() { UpdateRecord(); }
    // Whether one of the edits has the focus.
    bool EditFocused() const;

    // Shows a refusal met when the operator leaves an edit or starts typing.
    std::function<void(const std::exception&)> OnFailure;

    // The record changed (its row, a value, its state): the edits show it anew, but for text
    // the operator typed while the record is being edited and has not yet handed over.
    void RecordChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QLineEdit* edit;
        std::string field;
        bool modified = false;
    };
    void show(Binding& b);
    void take(Binding& b);
    void checkLeftEdit(QLineEdit* edit);
    Binding* find(const QObject* edit);

    EditRecord& record_;
    std::vector<Binding> bindings_;
};
