/*
 * Keeps a cursor over the rows of one SQL query and lets one row at a time be edited or inserted.
 * Open gets the Rows from the session's database and Close releases them; in between, the
 * navigation methods move the current position. Insert and Edit fill a pending row, Field reads
 * and writes it, and Post hands it to the Rows or Cancel drops it. All of this state lives in
 * Query::Impl, and changes of state, rows or current record reach the listeners through Notify.
 * Navigation is refused while a row is pending, so Post or Cancel must come first.
 */
#include "data/Query.h"

#include <algorithm>

#include "calc/TimeText.h"
#include "data/Database.h"
#include "data/sqlite/SqlText.h"
#include "data/ValueConversions.h"

namespace data {

namespace {

// ValueOf returns a reference, so the null it gives for a closed or empty query must be an object
// that outlives the call.
const Value kNull{};

// Whether two readings of a table have the same columns, so that a pending row fits both.
bool sameFields(const FieldSet& a, const FieldSet& b) {
    // The sizes are compared first because std::equal reads as many elements of b as a has.
    return a.defs.size() == b.defs.size() &&
           std::equal(a.defs.begin(), a.defs.end(), b.defs.begin(),
                      [](const FieldDef& x, const FieldDef& y) {
                          return x.name == y.name && x.kind == y.kind && x.size == y.size;
                      });
}

}  // namespace

// Between calls, `current` is -1 when the query is closed or has no rows, and otherwise lies from
// 0 to Count() - 1. `pending` and `modified` hold one entry per field while the state is Edit or
// Insert, and are empty in the other states.
struct Query::Impl {
    std::string name;
    std::string alias;
    std::string sql;
    bool live;
    // Not owned: the session must outlive the query, which connects through it at each Open and
    // ExecSQL.
    Session* session;
    std::vector<Param> params;
    std::vector<QueryListener*> listeners;

    // Kept after closing, so a closed query still knows its fields (and reads them as null).
    std::shared_ptr<const FieldSet> fieldSet;
    // The rows of the last opening; released when the query closes.
    std::unique_ptr<Rows> rows;

    bool active = false;
    DataSetState state = DataSetState::Inactive;

    int current = -1;  // set through SetCurrent
    // The values of the current row, looked up once for all the fields read from it (the
    // printout and the grid read many in a row); nullptr until looked up again.
    const Row* currentValues = nullptr;
    bool eof = true;
    bool bof = true;

    Row pending;
    std::vector<bool> modified;
    // The edited row as it was when its edit began (or when it was read again after a refused
    // post): a table without a key checks it is still so when the edit is written.
    Row editedFrom;
    // The place the pending new row will take. It is kept apart from `current`, which moves only
    // when the post succeeds, so Cancel finds the old position untouched.
    int insertAt = 0;

    int controlsDisabled = 0;
    bool changedWhileDisabled = false;

    Impl(std::string n, std::string a, std::string s, bool l, Session& in)
        : name(std::move(n)), alias(std::move(a)), sql(std::move(s)), live(l), session(&in) {}

    // QueryText holds references to the name, SQL and parameters of this Impl, so the result must
    // not be kept longer than the query.
    QueryText Text() const { return QueryText{name, sql, params}; }
    std::string Describe(const std::string& what) const { return Text().Describe(what); }

    int Count() const { return active ? rows->Count() : 0; }
    bool NoRows() const { return !active || rows->IsEmpty(); }

    void SetCurrent(int position) {
        current = position;
        currentValues = nullptr;
    }

    // Needs an open query with `current` at 0 or more. The pointer leads into memory owned by
    // `rows`, so anything that moves the position, reads another row or changes the rows must
    // reset it first.
    const Row& CurrentValues() {
        if (currentValues == nullptr) {
            currentValues = &rows->At(current);
        }
        return *currentValues;
    }

    // Any row: reading another may take the place of the current row's values in the rows.
    const Row& RowAt(int position) {
        if (position == current) {
            return CurrentValues();
        }
        currentValues = nullptr;
        return rows->At(position);
    }

    // What the rows hold changes (written, released): every value is looked up again.
    void RowsChanging() { currentValues = nullptr; }

    bool Pending() const { return state == DataSetState::Edit || state == DataSetState::Insert; }

    void RequireActive() const {
        if (!active) {
            throw EngineError(Describe("the query is closed"));
        }
    }

    void RequireBrowse() const {
        RequireActive();
        if (Pending()) {
            throw EngineError(Describe("the query has a pending row: post or cancel it first"));
        }
    }

    void RequireLive() const {
        if (!live) {
            throw EngineError(Describe("the query is read-only"));
        }
    }

    template <typename F>
    void Notify(F f) {
        // While controls are disabled a notification is only remembered, not queued.
        // EnableControls later sends one StateChanged and one DataSetChanged, however many were
        // held back.
        if (controlsDisabled > 0) {
            changedWhileDisabled = true;
            return;
        }
        // A listener may add or remove listeners while it is being told. The loop therefore runs
        // over a copy, and the look-up in the live list skips one that was removed meanwhile; one
        // added now is first told at the next notification.
        const auto snapshot = listeners;
        for (QueryListener* l : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) {
                (l->*f)();
            }
        }
    }

    const std::vector<FieldDef>& Defs() const {
        static const std::vector<FieldDef> none;
        return fieldSet ? fieldSet->defs : none;
    }

    const FieldDef& Def(int field) const {
        const auto& defs = Defs();
        // The cast turns a negative number into a huge one, so this one comparison refuses -1 as
        // well as a number past the end.
        if (static_cast<std::size_t>(field) >= defs.size()) {
            NoSuchField(field);
        }
        return defs[static_cast<std::size_t>(field)];
    }

    [[noreturn]] void NoSuchField(int field) const {
        throw EngineError(Describe("no field number " + std::to_string(field)));
    }

    const Value& ValueOf(int field) { return ValueOf(field, Def(field)); }

    // The same for a field whose definition was looked up already.
    const Value& ValueOf(int field, const FieldDef&) {
        // The pending row hides the stored one: during an edit or insert, fields show what has
        // been typed so far.
        if (Pending()) {
            return pending[static_cast<std::size_t>(field)];
        }
        if (!active || current < 0) {
            return kNull;
        }
        return CurrentValues()[static_cast<std::size_t>(field)];
    }

    // After a post refused because the rows changed meanwhile (Query::Post): the rows as stored
    // now, and the pending row, with the values set in it, over the row at its place.
    void ReadAgainKeepingThePendingRow(bool inserting) {
        // The new rows are opened before the old ones are released, so a failure leaves the query
        // as it was. No reuse is offered to Open because the old rows are still held.
        std::unique_ptr<Rows> fresh;
        try {
            fresh = session->Connect(alias)->Open(Text(), live, nullptr);
        } catch (const EngineError&) {
            return;  // the next post is refused again, and reads them again
        }
        // The pending values and their marks are matched to columns by position, so they can be
        // carried over only when the columns are the same.
        if (!sameFields(*fresh->Fields(), *fieldSet)) {
            fresh->Release();
            return;
        }
        RowsChanging();
        rows->Release();
        rows = std::move(fresh);
        fieldSet = rows->Fields();
        Row typed = std::move(pending);
        std::vector<bool> marks = std::move(modified);
        if (Count() > 0) {
            // The table may have shrunk: an edit at row 5 of a table that now has 3 rows goes to
            // row 2. An insert turns into an edit here when rows exist now, for instance when
            // another computer stored the first row of a table that was empty.
            SetCurrent(std::clamp(inserting ? insertAt : current, 0, Count() - 1));
            editedFrom = CurrentValues();
            pending = editedFrom;
            // Only the fields set by the caller are laid over the fresh row; the others take what
            // is stored now, so the next post does not bring back old values. `editedFrom` keeps
            // the fresh row for that post to compare with.
            for (std::size_t i = 0; i < pending.size(); ++i) {
                if (marks[i]) {
                    pending[i] = std::move(typed[i]);
                }
            }
            state = DataSetState::Edit;
        } else {
            // No row is left to edit, so the typed row becomes a new one at place 0, with its
            // unmarked values kept too.
            SetCurrent(-1);
            insertAt = 0;
            pending = std::move(typed);
            state = DataSetState::Insert;
        }
        modified = std::move(marks);
        bof = true;
        eof = Count() == 0;
        Notify(&QueryListener::StateChanged);
        Notify(&QueryListener::DataSetChanged);
    }

    void SetValue(int field, Value value) {
        // Called only for its range check, which must come before `field` is used as an index
        // below.
        Def(field);
        if (!Pending()) {
            throw EngineError(Describe("the query is not editing or inserting"));
        }
        pending[static_cast<std::size_t>(field)] = std::move(value);
        modified[static_cast<std::size_t>(field)] = true;
        Notify(&QueryListener::RecordChanged);
    }
};

// ---------------------------------------------------------------------------------------------
// Field

const std::string& Field::FieldName() const {
    // A Field holds just its query and a column number, so each call reads the query's present
    // state: the same Field follows the cursor from row to row, and still knows its definition
    // after the query closes.
    return query_->impl_->Def(index_).name;
}

FieldKind Field::Kind() const {
    return query_->impl_->Def(index_).kind;
}

int Field::Size() const {
    return query_->impl_->Def(index_).size;
}

bool Field::IsNull() const {
    return isNull(query_->impl_->ValueOf(index_));
}

std::string Field::AsString() const {
    auto& impl = *query_->impl_;
    const Value& v = impl.ValueOf(index_);
    // The index needs no second check: ValueOf has already thrown for a number out of range.
    return textFromValue(impl.Defs()[static_cast<std::size_t>(index_)].kind, v);
}

std::int32_t Field::AsInteger() const {
    return integerFromValue(FieldName(), query_->impl_->ValueOf(index_));
}

calc::TimeValue Field::AsTime() const {
    return timeFromValue(FieldName(), query_->impl_->ValueOf(index_));
}

// Looks up the definition and the value once for the three OrNull readers. `def` is set even when
// the result is nullptr. The pointer leads into the pending or the current row, so it must be used
// before either changes.
const Value* Field::ValueOrNull(const FieldDef*& def) const {
    auto& impl = *query_->impl_;
    def = &impl.Def(index_);
    const Value& v = impl.ValueOf(index_, *def);
    return isNull(v) ? nullptr : &v;
}

std::optional<std::string> Field::AsStringOrNull() const {
    const FieldDef* def = nullptr;
    const Value* v = ValueOrNull(def);
    return v ? std::optional(textFromValue(def->kind, *v)) : std::nullopt;
}

std::optional<std::int32_t> Field::AsIntegerOrNull() const {
    const FieldDef* def = nullptr;
    const Value* v = ValueOrNull(def);
    return v ? std::optional(integerFromValue(def->name, *v)) : std::nullopt;
}

std::optional<calc::TimeValue> Field::AsTimeOrNull() const {
    const FieldDef* def = nullptr;
    const Value* v = ValueOrNull(def);
    return v ? std::optional(timeFromValue(def->name, *v)) : std::nullopt;
}

void Field::SetAsString(std::string_view text) {
    auto& impl = *query_->impl_;
    // The text is converted before SetValue runs, so a conversion that throws leaves the pending
    // row and its marks as they were.
    impl.SetValue(index_, valueFromText(impl.Def(index_), text));
}

void Field::SetAsInteger(std::int64_t value) {
    auto& impl = *query_->impl_;
    const FieldDef& def = impl.Def(index_);
    if (isIntegerKind(def.kind)) {
        checkRange(def.name, def.kind, value);
        impl.SetValue(index_, value);
    } else if (def.kind == FieldKind::Text) {
        // A text field takes the number's decimal digits, 42 as "42", through the same conversion
        // as SetAsString, so the field's own rules for text apply.
        impl.SetValue(index_, valueFromText(def, std::to_string(value)));
    } else {
        throw EngineError("the time field " + def.name + " takes no integer");
    }
}

void Field::SetAsTime(calc::TimeValue value) {
    auto& impl = *query_->impl_;
    const FieldDef& def = impl.Def(index_);
    if (isIntegerKind(def.kind)) {
        throw EngineError("the integer field " + def.name + " takes no time");
    }
    impl.SetValue(index_, valueFromText(def, calc::formatHHMMSS(value)));
}

void Field::Clear() {
    // Null is stored as a value like any other, with the field marked as modified, so a post can
    // tell a cleared field from one that was not touched.
    query_->impl_->SetValue(index_, Value{});
}

// ---------------------------------------------------------------------------------------------
// Query

Query::Query(std::string name, std::string alias, std::string sql, bool requestLive,
             Session& session)
    : impl_(std::make_unique<Impl>(std::move(name), std::move(alias), std::move(sql), requestLive,
                                   session)) {}

// Defined here, where Impl is complete, because std::unique_ptr needs the full type to delete it.
Query::~Query() = default;

const std::string& Query::Name() const {
    return impl_->name;
}
const std::string& Query::SQL() const {
    return impl_->sql;
}

void Query::DefineParam(const std::string& name, FieldKind kind) {
    auto it = std::find_if(impl_->params.begin(), impl_->params.end(),
                           [&](const Param& p) { return equalsIgnoreCase(p.Name(), name); });
    // Defining a name again, in any letter case, replaces the parameter and loses the value set in
    // it. Adding one may move the others in memory, so a reference from ParamByName should not be
    // kept across this call.
    if (it == impl_->params.end()) {
        impl_->params.emplace_back(name, kind);
    } else {
        *it = Param(name, kind);
    }
}

Param& Query::ParamByName(std::string_view name) {
    for (Param& p : impl_->params) {
        if (equalsIgnoreCase(p.Name(), name)) {
            return p;
        }
    }
    throw EngineError(impl_->Describe("no parameter " + std::string(name)));
}

void Query::Open() {
    auto& impl = *impl_;
    if (impl.active) {
        return;
    }
    // Runs before the SQL and parameters are handed over, so the handler can still set parameter
    // values for this opening.
    if (BeforeOpen) {
        BeforeOpen();
    }
    std::shared_ptr<Database> database = impl.session->Connect(impl.alias);
    // Nothing of the query changes until its rows are read. A data link counts the rows as soon
    // as it is told: counted here, a failure to read them reaches the caller rather than the
    // link.
    QueryText text = impl.Text();
    text.countedAtOnce = !impl.listeners.empty();
    // On a reopening, impl.rows are the released rows of the last one, whose memory the engine may
    // reuse. They are replaced only after this call returns, so when it throws the query simply
    // stays closed.
    std::unique_ptr<Rows> rows = database->Open(text, impl.live, impl.rows.get());
    if (text.countedAtOnce) {
        rows->Count();
    }
    impl.fieldSet = rows->Fields();
    impl.rows = std::move(rows);
    impl.active = true;
    impl.state = DataSetState::Browse;
    impl.SetCurrent(impl.NoRows() ? -1 : 0);
    impl.bof = true;
    impl.eof = impl.NoRows();
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::DataSetChanged);
}

void Query::Close() {
    auto& impl = *impl_;
    if (!impl.active) {
        return;
    }
    // A pending row is dropped without being written. The field set and the released Rows object
    // are kept, the first for reading field definitions and the second for the next Open.
    impl.active = false;
    impl.state = DataSetState::Inactive;
    impl.RowsChanging();
    impl.rows->Release();
    impl.pending.clear();
    impl.editedFrom.clear();
    impl.modified.clear();
    impl.SetCurrent(-1);
    impl.eof = impl.bof = true;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::DataSetChanged);
}

bool Query::Active() const {
    return impl_->active;
}
DataSetState Query::State() const {
    return impl_->state;
}
bool Query::Pending() const {
    return impl_->Pending();
}

void Query::Insert() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    impl.RequireLive();
    // The new row goes right after the current one. With no rows `current` is -1, which gives
    // place 0.
    impl.insertAt = impl.current + 1;
    impl.pending.assign(impl.Defs().size(), kNull);
    impl.modified.assign(impl.Defs().size(), false);
    impl.state = DataSetState::Insert;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::Edit() {
    auto& impl = *impl_;
    impl.RequireActive();
    // A second Edit keeps the values typed so far, and during an insert it leaves the new row
    // pending.
    if (impl.Pending()) {
        return;
    }
    impl.RequireLive();
    // With no row to edit, the call starts a new one, so the state afterwards may be Insert rather
    // than Edit.
    if (impl.Count() == 0) {
        Insert();
        return;
    }
    impl.editedFrom = impl.CurrentValues();
    impl.pending = impl.editedFrom;
    impl.modified.assign(impl.Defs().size(), false);
    impl.state = DataSetState::Edit;
    impl.Notify(&QueryListener::StateChanged);
}

void Query::Post() {
    Post(AlongsideWrites{});
}

void Query::Post(const AlongsideWrites& alongside) {
    auto& impl = *impl_;
    impl.RequireActive();
    if (!impl.Pending()) {
        throw EngineError(impl.Describe("the query is not editing or inserting"));
    }
    // Noted before the write, because reading the rows again after a refusal may change the state
    // from Insert to Edit or back.
    const bool inserting = impl.state == DataSetState::Insert;
    if (alongside && !inserting) {
        throw EngineError(impl.Describe("writes alongside a row go only with a new row"));
    }
    // Must come before the write, which may change or move the values that the cached pointer
    // leads to.
    impl.RowsChanging();
    try {
        if (inserting) {
            impl.rows->Insert(impl.insertAt, impl.pending, alongside);
        } else {
            impl.rows->Update(impl.current, impl.pending, impl.modified, impl.editedFrom);
        }
    } catch (const EngineError& error) {
        // The row stays pending with its values: the caller may post it again or cancel it.
        if (error.GetCause() == EngineError::Cause::ChangedMeanwhile) {
            impl.ReadAgainKeepingThePendingRow(inserting);
        }
        // The handler sees the row still pending, already laid over the fresh rows if they were
        // read again. The error goes on to the caller even when a handler is set.
        if (OnPostError) {
            OnPostError(error);
        }
        throw;
    }
    if (inserting) {
        impl.SetCurrent(impl.insertAt);
    }
    impl.pending.clear();
    impl.editedFrom.clear();
    impl.modified.clear();
    impl.eof = impl.bof = false;
    impl.state = DataSetState::Browse;
    impl.Notify(&QueryListener::StateChanged);
    // An insert changes the number of rows and the places of those after it, so listeners are told
    // of the whole set; an update concerns the current record alone.
    impl.Notify(inserting ? &QueryListener::DataSetChanged : &QueryListener::RecordChanged);
    // Called last, with the query back in Browse, so the handler may move the cursor or start
    // another edit.
    if (AfterPost) {
        AfterPost();
    }
}

void Query::Cancel() {
    auto& impl = *impl_;
    if (!impl.Pending()) {
        return;
    }
    impl.pending.clear();
    impl.editedFrom.clear();
    impl.modified.clear();
    impl.state = DataSetState::Browse;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::First() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    impl.SetCurrent(impl.NoRows() ? -1 : 0);
    impl.bof = true;
    impl.eof = impl.NoRows();
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::Next() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    // The end shows only on a step past the last row. With 3 rows, First goes to 0, two calls go
    // to 1 and 2, and the third sets eof while `current` stays at 2, so a loop until Eof() sees
    // each row once. That last call notifies nobody, as the record is the same.
    if (impl.current + 1 < impl.Count()) {
        impl.SetCurrent(impl.current + 1);
        impl.bof = impl.eof = false;
        impl.Notify(&QueryListener::RecordChanged);
    } else {
        impl.eof = true;
    }
}

void Query::Prior() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    if (impl.current > 0) {
        impl.SetCurrent(impl.current - 1);
        impl.bof = impl.eof = false;
        impl.Notify(&QueryListener::RecordChanged);
    } else {
        impl.bof = true;
    }
}

void Query::Last() {
    auto& impl = *impl_;
    impl.RequireBrowse();
    impl.SetCurrent(impl.Count() - 1);
    // On the last row eof is still false unless there are no rows; a further Next sets it. With no
    // rows, Count() - 1 has already given the position -1.
    impl.bof = impl.eof = impl.Count() == 0;
    impl.Notify(&QueryListener::RecordChanged);
}

void Query::MoveTo(int row) {
    auto& impl = *impl_;
    impl.RequireBrowse();
    if (row < 0 || row >= impl.Count()) {
        throw EngineError(impl.Describe("no row number " + std::to_string(row)));
    }
    impl.SetCurrent(row);
    impl.bof = impl.eof = false;
    impl.Notify(&QueryListener::RecordChanged);
}

bool Query::Eof() const {
    return impl_->eof;
}
bool Query::Bof() const {
    return impl_->bof;
}
bool Query::IsEmpty() const {
    // A new row not yet posted makes the query non-empty here, though RecordCount does not count
    // it.
    return impl_->NoRows() && !impl_->Pending();
}
int Query::RecordCount() const {
    return impl_->active ? impl_->Count() : 0;
}

int Query::RecNo() const {
    // Numbers start at 0. During an insert this is the place the new row will take, and it is -1
    // when there is no row.
    if (impl_->state == DataSetState::Insert) {
        return impl_->insertAt;
    }
    return impl_->current;
}

int Query::FieldCount() const {
    return static_cast<int>(impl_->Defs().size());
}
const FieldDef& Query::FieldDefAt(int index) const {
    return impl_->Def(index);
}

int Query::FieldIndex(std::string_view name) const {
    if (!impl_->fieldSet) {
        return -1;
    }
    const auto& byName = impl_->fieldSet->byName;
    // Field names are matched in lower case, folding ASCII letters only. The result is -1 for an
    // unknown name and also before the first opening, when no fields are known yet.
    const auto it = byName.find(lowerAscii(name));
    return it == byName.end() ? -1 : it->second;
}

Field Query::FieldByName(std::string_view name) {
    const int index = FieldIndex(name);
    if (index < 0) {
        throw EngineError(impl_->Describe("field not found: " + std::string(name)));
    }
    return Field(this, index);
}

Field Query::FieldAt(int index) {
    impl_->Def(index);
    return Field(this, index);
}

Value Query::ValueAt(int row, int field) const {
    auto& impl = *impl_;
    impl.Def(field);
    if (!impl.active || row < 0 || row >= impl.Count()) {
        throw EngineError(impl.Describe("no row number " + std::to_string(row)));
    }
    // Reads the rows as held, not the pending row, and leaves the cursor where it is. The value is
    // returned as a copy because reading another row may replace the one it came from.
    return impl.RowAt(row)[static_cast<std::size_t>(field)];
}

int Query::ExecSQL() {
    auto& impl = *impl_;
    // Works on an open or a closed query and leaves its rows, position and state alone: rows
    // already open are not read again, and listeners are not told.
    return impl.session->Connect(impl.alias)->Execute(impl.Text());
}

void Query::AddListener(QueryListener* listener) {
    auto& l = impl_->listeners;
    // Adding a listener twice has no effect, so one RemoveListener is enough. The pointer is not
    // owned, and must be removed before the listener is destroyed.
    if (std::find(l.begin(), l.end(), listener) == l.end()) {
        l.push_back(listener);
    }
}

void Query::RemoveListener(QueryListener* listener) {
    auto& l = impl_->listeners;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void Query::DisableControls() {
    ++impl_->controlsDisabled;
}

void Query::EnableControls() {
    auto& impl = *impl_;
    // Calls nest: after two DisableControls the first EnableControls takes the count from 2 to 1
    // and returns, and the second reaches 0 and notifies if something changed. A call without a
    // matching DisableControls is ignored, and the count never goes below 0.
    if (impl.controlsDisabled == 0 || --impl.controlsDisabled > 0 || !impl.changedWhileDisabled) {
        return;
    }
    impl.changedWhileDisabled = false;
    impl.Notify(&QueryListener::StateChanged);
    impl.Notify(&QueryListener::DataSetChanged);
}

}  // namespace data
