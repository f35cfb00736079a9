#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "data/Query.h"

class QLineEdit;

// Binds data-aware edits to the columns of a live query's current row: the edits show the
// row, typing into one starts editing the row, and an edit's text goes into its column when
// the edit is left or the row is about to be written. A column that refuses the text (a time
// that is not a valid time of day) keeps the operator in the edit with its text selected.
class InfoEditLink : public QObject, public data::QueryListener {
    Q_OBJECT
public:
    explicit InfoEditLink(data::Query& query);
    ~InfoEditLink() override;

    void Bind(QLineEdit* edit, const char* fieldName);

    // Gives the text of every edit changed since it was last taken into the row. On a refusal
    // the edit gets the focus back with its text selected and the EngineError goes on.
    void UpdateRecord();
    // The same, as leaving a page needs it.
    void UpdateFocusedEdit() { UpdateRecord(); }

    // Shows a refusal met when the operator leaves an edit.
    std::function<void(const QString&)> OnFailure;

    void DataSetChanged() override { refresh(); }
    void RecordChanged() override { refresh(); }
    void StateChanged() override { refresh(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QLineEdit* edit;
        std::string field;
        bool modified = false;
    };
    void refresh();
    void show(Binding& b);
    void take(Binding& b);
    void checkLeftEdit(QLineEdit* edit);
    Binding* find(const QObject* edit);

    data::Query& query_;
    std::vector<Binding> bindings_;
};
