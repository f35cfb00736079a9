#pragma once

#include <QString>
#include <functional>
#include <string>

#include "data/Query.h"
#include "widgets/EditLink.h"

class QLineEdit;

// The data link of data-aware edits: the columns of a live query's current row in the edits
// of an EditLink it owns. Typing into an edit starts editing the row; a time column is shown
// as "hh:mm"; a text the column refuses (a time that is not a valid time of day) keeps the
// operator in the edit.
class QueryEditLink final : public data::QueryListener, public EditRecord {
public:
    // `query` must outlive the link.
    explicit QueryEditLink(data::Query& query);
    ~QueryEditLink() override;
    QueryEditLink(const QueryEditLink&) = delete;
    QueryEditLink& operator=(const QueryEditLink&) = delete;

    void Bind(QLineEdit* edit, const char* fieldName) { edits_.Bind(edit, fieldName); }
    // Throws the column's refusal (data::EngineError), as EditLink::UpdateRecord says.
    void UpdateRecord() { edits_.UpdateRecord(); }
    void UpdateFocusedEdit() { edits_.UpdateFocusedEdit(); }
    bool EditFocused() const { return edits_.EditFocused(); }
    // Shows a refusal met when the operator leaves an edit or starts typing.
    void OnFailure(std::function<void(const std::exception&)> show) {
        edits_.OnFailure = std::move(show);
    }

    State RecordState() const override;
    void StartEditing() override;
    QString Text(const std::string& field) const override;
    void SetText(const std::string& field, const QString& text) override;

    void DataSetChanged() override { edits_.RecordChanged(); }
    void RecordChanged() override { edits_.RecordChanged(); }
    void StateChanged() override { edits_.RecordChanged(); }

private:
    data::Query& query_;
    EditLink edits_;
};
