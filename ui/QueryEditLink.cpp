/*
 * Adapts a query to the EditRecord that EditLink works on. Query notifications go to the edits
 * through edits_, whose typed text comes back through StartEditing() and SetText().
 */
#include "ui/QueryEditLink.h"

#include "calc/TimeText.h"

// edits_ only stores the reference to this object while it is being built, and calls it no earlier
// than Bind().
QueryEditLink::QueryEditLink(data::Query& query) : query_(query), edits_(*this) {
    query_.AddListener(this);
}

QueryEditLink::~QueryEditLink() {
    query_.RemoveListener(this);
}

EditRecord::State QueryEditLink::RecordState() const {
    if (!query_.Active()) {
        return State::Closed;
    }
    return query_.Pending() ? State::Editing : State::Browsing;
}

void QueryEditLink::StartEditing() {
    query_.Edit();
}

QString QueryEditLink::Text(const std::string& field) const {
    const data::Field f = query_.FieldByName(field);
    if (f.IsNull()) {
        return {};
    }
    return QString::fromStdString(f.Kind() == data::FieldKind::Time ? calc::formatHHMM(f.AsTime())
                                                                    : f.AsString());
}

void QueryEditLink::SetText(const std::string& field, const QString& text) {
    query_.FieldByName(field).SetAsString(text.toStdString());
}
