/*
 * Shows the register of employees in a grid with a form below it, where one employee at a time is
 * added, changed or removed. Selecting a row copies that employee into the form and its code into
 * editing_, while 0 there means a new one and decides between Add and Change. Calls to the
 * register go through attempt, which turns exceptions into messages. After a successful write the
 * list is read again before a row is chosen, because listed_ and the grid rows share their
 * indexes.
 */
#include "ui/EmployeesDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "calc/TimeText.h"
#include "data/OperatorMessage.h"
#include "platform/Dialogs.h"
#include "widgets/PlainTextValidator.h"
#include "widgets/TimeEdit.h"

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString hhmm(calc::TimeValue t) {
    return text(calc::formatHHMM(t));
}

// The daily hours and the four schedule times are all made here, so fieldTime can read any of them
// in the same way.
TimeEdit* timeField(QWidget* parent, const char* name) {
    auto* edit = new TimeEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMask(QStringLiteral("##:##;_"));
    edit->setFixedWidth(60);
    return edit;
}

// A time field left empty, or a time; nothing for a text that is no time.
std::optional<std::optional<calc::TimeValue>> fieldTime(const TimeEdit* edit) {
    const QString shown = edit->MaskedText();
    // With no digits typed only the colon of the mask is left once the blanks around it are
    // trimmed.
    if (shown.trimmed() == QStringLiteral(":")) {
        // The inner type is spelled out on purpose: the result is present but holds no time. A
        // plain std::nullopt would empty the outer optional, which means an invalid text.
        return std::optional<calc::TimeValue>();
    }
    const auto t = calc::parseTimeText(shown.toStdString());
    if (!t) {
        return std::nullopt;
    }
    return std::optional<calc::TimeValue>(*t);
}

}  // namespace

EmployeesDialog::EmployeesDialog(platform::Dialogs& dialogs, data::EmployeeRegister& employees,
                                 QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), employees_(employees) {
    setObjectName(QStringLiteral("dlgFuncionarios"));
    setWindowTitle(QStringLiteral("Funcionários"));

    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("grdFuncionarios"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("CPF"),
                                      QStringLiteral("PIS"), QStringLiteral("Horas diárias"),
                                      QStringLiteral("Horário")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->setMinimumSize(620, 220);
    auto* listLabel = new QLabel(QStringLiteral("&Cadastrados:"), this);
    listLabel->setBuddy(grid_);

    nome_ = new QLineEdit(this);
    nome_->setObjectName(QStringLiteral("edtNome"));
    nome_->setMaxLength(40);
    nome_->setValidator(new PlainTextValidator(nome_));
    cpf_ = new QLineEdit(this);
    cpf_->setObjectName(QStringLiteral("edtCpf"));
    cpf_->setMaxLength(14);
    cpf_->setPlaceholderText(QStringLiteral("000.000.000-00"));
    pis_ = new QLineEdit(this);
    pis_->setObjectName(QStringLiteral("edtPis"));
    pis_->setMaxLength(14);
    pis_->setPlaceholderText(QStringLiteral("000.00000.00-0"));
    diaria_ = timeField(this, "edtDiaria");
    const char* names[4] = {"edtHorarioE1", "edtHorarioS1", "edtHorarioE2", "edtHorarioS2"};
    auto* scheduleRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        schedule_[i] = timeField(this, names[i]);
        scheduleRow->addWidget(schedule_[i]);
    }
    scheduleRow->addWidget(
        new QLabel(QStringLiteral("(opcional: entrada, saída, entrada, saída)"), this));
    scheduleRow->addStretch();

    auto* form = new QFormLayout;
    // The buddy makes the caption's accelerator move to the field. For the schedule the row holds
    // a layout of four fields, and the accelerator goes to the first.
    const auto row = [&](const QString& caption, QWidget* field, QLayout* layout = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        if (layout) {
            form->addRow(label, layout);
        } else {
            form->addRow(label, field);
        }
    };
    row(QStringLiteral("&Nome:"), nome_);
    row(QStringLiteral("C&PF:"), cpf_);
    row(QStringLiteral("P&IS:"), pis_);
    row(QStringLiteral("Horas &diárias:"), diaria_);
    row(QStringLiteral("Horá&rio:"), schedule_[0], scheduleRow);

    novo_ = new QPushButton(QStringLiteral("N&ovo"), this);
    novo_->setObjectName(QStringLiteral("btnNovo"));
    gravar_ = new QPushButton(QStringLiteral("&Gravar"), this);
    gravar_->setObjectName(QStringLiteral("btnGravar"));
    // Enter in the form stores it. The other buttons give up auto-default below, so Enter stays
    // with this one even while one of them has the focus.
    gravar_->setDefault(true);
    excluir_ = new QPushButton(QStringLiteral("E&xcluir"), this);
    excluir_->setObjectName(QStringLiteral("btnExcluirFuncionario"));
    fechar_ = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar_->setObjectName(QStringLiteral("btnFechar"));
    for (QPushButton* b : {novo_, excluir_, fechar_}) {
        b->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(novo_);
    buttons->addWidget(gravar_);
    buttons->addWidget(excluir_);
    buttons->addStretch();
    buttons->addWidget(fechar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(grid_);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Each call only links two widgets, so the chain is built from first to last. Gravar follows
    // the last time field directly, ahead of Novo, which stands before it on the screen.
    setTabOrder(grid_, nome_);
    setTabOrder(nome_, cpf_);
    setTabOrder(cpf_, pis_);
    setTabOrder(pis_, diaria_);
    setTabOrder(diaria_, schedule_[0]);
    for (int i = 0; i < 3; ++i) {
        setTabOrder(schedule_[i], schedule_[i + 1]);
    }
    setTabOrder(schedule_[3], gravar_);
    setTabOrder(gravar_, novo_);
    setTabOrder(novo_, excluir_);
    setTabOrder(excluir_, fechar_);

    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] { showChosen(); });
    connect(novo_, &QPushButton::clicked, this, [this] { startNew(); });
    connect(gravar_, &QPushButton::clicked, this, [this] { store(); });
    connect(excluir_, &QPushButton::clicked, this, [this] { remove(); });
    connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog opens with the list filled and the form ready for a new employee, no row being
    // selected.
    Reload();
    startNew();
}

// Runs a step and returns whether it finished; on failure the operator has already been told, so
// callers only decide what stays on the screen.
bool EmployeesDialog::attempt(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::invalid_argument& e) {
        dialogs_.ShowMessage(text(e.what()));
    } catch (const std::exception& e) {
        dialogs_.ShowMessage(text(data::operatorMessage(e)));
    }
    return false;
}

void EmployeesDialog::Reload() {
    // Cleared first, so a failed read leaves an empty grid and not rows of an older list.
    listed_.clear();
    attempt([this] { listed_ = employees_.List(); });
    // Changing the rows can move the selection, and showChosen would then overwrite the form
    // halfway through the filling. Only the grid's own signals are held back; its model still
    // updates the view.
    const QSignalBlocker quiet(grid_);
    grid_->setRowCount(static_cast<int>(listed_.size()));
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const data::Employee& e = listed_[static_cast<std::size_t>(r)];
        QString schedule;
        if (e.horario) {
            schedule = hhmm(e.horario->e1p) + QStringLiteral(" ") + hhmm(e.horario->s1p) +
                       QStringLiteral(" ") + hhmm(e.horario->e2p) + QStringLiteral(" ") +
                       hhmm(e.horario->s2p);
        }
        const QString cells[5] = {text(e.nome), text(e.cpf), text(e.pis), hhmm(e.diaria), schedule};
        for (int c = 0; c < 5; ++c) {
            // The table owns its items and deletes the one it replaces, so filling over old rows
            // leaks nothing.
            grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
    grid_->resizeColumnsToContents();
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Signals are live here, so a changed selection runs showChosen and loads the form. A code not in
// the list, as after a removal elsewhere, leads to an empty form.
void EmployeesDialog::choose(std::int64_t codigo) {
    for (std::size_t i = 0; i < listed_.size(); ++i) {
        if (listed_[i].codigo == codigo) {
            grid_->selectRow(static_cast<int>(i));
            return;
        }
    }
    startNew();
}

void EmployeesDialog::showChosen() {
    const int r = grid_->currentRow();
    // The selection can be emptied while a current row remains, so both are checked. The form is
    // then left as it stands.
    if (r < 0 || r >= static_cast<int>(listed_.size()) || grid_->selectedItems().isEmpty()) {
        return;
    }
    const data::Employee& e = listed_[static_cast<std::size_t>(r)];
    // From here on store() changes this employee and no longer adds one.
    editing_ = e.codigo;
    nome_->setText(text(e.nome));
    cpf_->setText(text(e.cpf));
    pis_->setText(text(e.pis));
    diaria_->setText(hhmm(e.diaria));
    // Gives four pointers, null where there is no time, and those fields are emptied so nothing of
    // the previously shown employee stays.
    const std::array<const calc::TimeValue*, 4> times = data::scheduleTimes(e.horario);
    for (int i = 0; i < 4; ++i) {
        schedule_[i]->setText(times[i] ? hhmm(*times[i]) : QString());
    }
    excluir_->setEnabled(true);
}

void EmployeesDialog::startNew() {
    editing_ = 0;
    {
        // There is no choice to show while the row is being let go, so the grid stays quiet for
        // these two calls.
        const QSignalBlocker quiet(grid_);
        grid_->clearSelection();
        grid_->setCurrentItem(nullptr);
    }
    for (QLineEdit* e : {nome_, cpf_, pis_}) {
        e->clear();
    }
    diaria_->setText(QStringLiteral("08:00"));
    for (TimeEdit* e : schedule_) {
        e->clear();
    }
    // A new employee has nothing in the register to remove.
    excluir_->setEnabled(false);
    nome_->setFocus();
}

// Leaves the times out, since they can be invalid and store() has to check them one by one;
// remove() needs only the name.
data::Employee EmployeesDialog::typed() const {
    data::Employee e;
    e.codigo = editing_;
    e.nome = nome_->text().toStdString();
    e.cpf = cpf_->text().toStdString();
    e.pis = pis_->text().toStdString();
    return e;
}

void EmployeesDialog::store() {
    data::Employee e = typed();
    const auto diaria = fieldTime(diaria_);
    // The first test catches a text that is no time, the second an empty field: the daily hours
    // are required, unlike the schedule.
    if (!diaria || !*diaria) {
        dialogs_.ShowMessage(QStringLiteral("Hora Inválida!"));
        diaria_->setFocus();
        return;
    }
    e.diaria = **diaria;
    std::optional<calc::TimeValue> times[4];
    int given = 0;
    for (int i = 0; i < 4; ++i) {
        const auto t = fieldTime(schedule_[i]);
        if (!t) {
            dialogs_.ShowMessage(QStringLiteral("Hora Inválida!"));
            schedule_[i]->setFocus();
            return;
        }
        times[i] = *t;
        // Empty fields are accepted and not counted, so given tells an untouched schedule from one
        // partly filled.
        given += times[i].has_value();
    }
    // With 08:00 and 12:00 typed and the rest empty, given is 2 and the last two times become
    // TimeValue(). With nothing typed horario stays unset, which on a change removes the schedule
    // from the employee being stored.
    if (given > 0) {
        e.horario = data::Schedule{
            times[0].value_or(calc::TimeValue()), times[1].value_or(calc::TimeValue()),
            times[2].value_or(calc::TimeValue()), times[3].value_or(calc::TimeValue())};
    }
    std::int64_t codigo = editing_;
    bool gone = false;
    const bool stored = attempt([&] {
        if (editing_ == 0) {
            codigo = employees_.Add(e);
        } else {
            // Change returning false is no error but means the employee is no longer there, so it
            // is kept apart from a failed attempt.
            gone = !employees_.Change(e);
        }
    });
    // The message was shown by attempt. The form keeps what was typed, so it can be corrected and
    // stored again.
    if (!stored) {
        nome_->setFocus();
        return;
    }
    if (gone) {
        dialogs_.ShowMessage(QStringLiteral(
            "Este funcionário não está mais no cadastro: outro computador o excluiu."));
        // No listed employee is meant by 0, so choose() falls through to startNew and the form of
        // the lost employee is cleared.
        codigo = 0;
    }
    // choose() searches listed_, so the list must be fresh for a code just added to be found.
    Reload();
    choose(codigo);
    grid_->setFocus();
}

void EmployeesDialog::remove() {
    // The button is disabled for a new employee as well; this keeps code 0 from reaching the
    // register.
    if (editing_ == 0) {
        return;
    }
    const data::Employee e = typed();
    if (!dialogs_.Ask(QStringLiteral("Excluir %1 do cadastro de funcionários?\r"
                                     "Os cartões já gravados dele continuam gravados.")
                          .arg(text(e.nome)),
                      QStringLiteral("Atenção.."))) {
        return;
    }
    const std::int64_t codigo = editing_;
    // On failure the grid and the form stay as they were. On success startNew follows the reload,
    // because the old row position may now belong to another employee and editing_ still holds the
    // removed code.
    if (attempt([&] { employees_.Remove(codigo); })) {
        Reload();
        startNew();
    }
}
