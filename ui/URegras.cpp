/*
 * Builds and runs the dialog that sets the office's calculation rules: the options, the movable
 * days kept as holidays and the office's own dates. The checkboxes themselves hold the first two,
 * and office_ holds a sorted working copy of the dates. Rules() gathers all of it into one value,
 * which feeds both the preview of a year's holidays and the saving. Whatever changes the dates
 * must refresh both lists, with showOfficeDates() and showYear(). Nothing leaves the dialog until
 * save() hands the rules to the Save callback.
 */
#include "ui/URegras.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "platform/Dialogs.h"
#include "widgets/Icons.h"
#include "widgets/Looks.h"
#include "widgets/PlainTextValidator.h"

namespace {

const QString kSans = QStringLiteral("MS Sans Serif");
const QString kGaramond = QStringLiteral("Garamond");

// Each option of the payroll figures: its checkbox, its few words with the law, its field.
struct OptionText {
    const char* name;
    const char* caption;
    const char* explanation;
    // A pointer to member lets one table serve both ways: the constructor reads the option through
    // it to set the box, and Rules() writes the box back through it.
    bool rules::Options::*field;
};
// A row here is enough to give an option its box, explanation, tab position and place in Rules().
// The ampersand marks the Alt letter. The letters are distinct across the whole dialog, buttons
// and movable days included; a repeated one would make the shortcut ambiguous in Qt.
constexpr OptionText kOptions[] = {
    {"chkDomingos100", "D&omingos e feriados a 100%",
     "As horas trabalhadas em domingo ou feriado ficam numa coluna própria, pagas em dobro, e "
     "não como extras a 50%. Súmula 146 do TST.",
     &rules::Options::sundaysAndHolidaysAt100},
    {"chkReflexoDsr", "Reflexo das horas e&xtras no DSR",
     "As horas extras habituais aumentam o descanso semanal remunerado: extras do mês ÷ dias "
     "úteis × domingos e feriados do mês. Súmula 172 do TST.",
     &rules::Options::dsrReflex},
    {"chkTolerancia", "&Tolerância de 5 minutos por marcação",
     "Diferenças de até 5 minutos em cada marcação, no máximo 10 no dia, não contam como hora "
     "extra nem como falta. CLT art. 58 §1º e Súmula 366 do TST.",
     &rules::Options::tolerance},
    {"chkProrrogacao", "&Prorrogação da jornada noturna",
     "Quem cumpre toda a jornada noturna (22:00 às 05:00) e continua depois das 05:00 tem essas "
     "horas também como noturnas. Súmula 60, II, do TST e CLT art. 73 §5º.",
     &rules::Options::nightExtension},
    {"chkHoraReduzida", "Hora noturna red&uzida (52'30\")",
     "Mostra as horas noturnas também contadas em horas de 52 minutos e 30 segundos. CLT art. "
     "73 §1º.",
     &rules::Options::reducedNightHour},
    {"chkAlertas", "A&lertas",
     "Observações no dia, sem mudar as horas: intervalo de menos de uma hora em jornada de mais "
     "de seis (CLT art. 71), menos de 11 horas entre duas jornadas (CLT art. 66), mais de duas "
     "horas extras ou mais de 10 horas no dia (CLT art. 59).",
     &rules::Options::alerts},
};

// The checkbox of each movable day, with its Alt letter.
struct MovableText {
    rules::MovableDay day;
    const char* name;
    const char* caption;
};
// Each day that rules::movableDays() lists needs a row here, because movableText() dereferences
// what it finds without a check.
constexpr MovableText kMovable[] = {
    {rules::MovableDay::CarnivalMonday, "chkCarnavalSegunda", "Carnaval (se&gunda-feira)"},
    {rules::MovableDay::CarnivalTuesday, "chkCarnavalTerca", "Carnaval (te&rça-feira)"},
    {rules::MovableDay::AshWednesday, "chkCinzas", "Quarta-feira de Cin&zas"},
    {rules::MovableDay::GoodFriday, "chkSextaSanta", "Sexta-&feira Santa"},
    {rules::MovableDay::CorpusChristi, "chkCorpusChristi", "Corpus C&hristi"},
};

const MovableText& movableText(rules::MovableDay day) {
    return *std::find_if(std::begin(kMovable), std::end(kMovable),
                         [day](const MovableText& t) { return t.day == day; });
}

QString dayMonth(const rules::Date& date) {
    // Pads both numbers to two digits: 7 March gives "07/03".
    return QStringLiteral("%1/%2")
        .arg(static_cast<unsigned>(date.day()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<unsigned>(date.month()), 2, 10, QLatin1Char('0'));
}

QString fromUtf8(std::string_view text) {
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The office's dates in the order the list shows them.
bool listedBefore(const rules::OfficeHoliday& a, const rules::OfficeHoliday& b) {
    // Month comes before day, so 25/01 precedes 03/02. A date without a year counts as year 0 and
    // so comes before the same day tied to a year: 25/01, then 25/01/2024.
    return std::tuple(a.month, a.day, a.year.value_or(0)) <
           std::tuple(b.month, b.day, b.year.value_or(0));
}

QTreeWidget* newList(const QString& name, const QStringList& headers, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsMovable(false);
    return list;
}

// A group box titled in the program's blue, its contents in the dialog's plain font.
QGroupBox* newGroup(const QString& name, const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    looks::setLook(group, kSans, 11, looks::Bold, colors::Blue);
    return group;
}

void dressContents(QGroupBox* group) {
    // The search goes through all descendants that exist at the time. It must therefore run after
    // the group is filled, and before any single widget gets a look of its own, which it would
    // overwrite.
    for (QWidget* w : group->findChildren<QWidget*>()) {
        looks::setLook(w, kSans, 11, looks::Plain, colors::Black);
    }
}

}  // namespace

// The dates are copied into office_, so cancelling leaves the caller's rules as they were. The
// rest follows an order: widgets are filled, then dressed, then connected, and only then are the
// lists shown.
TfrmRegras::TfrmRegras(platform::Dialogs& dialogs, const data::OfficeRules& rules, int year,
                       QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), office_(rules.holidays) {
    setObjectName(QStringLiteral("frmRegras"));
    setWindowTitle(QStringLiteral("Regras de cálculo"));
    setFont(looks::pixelFont(kSans, 11));
    // includeDate() finds its place by binary search, which needs office_ in this order from the
    // start.
    std::stable_sort(office_.begin(), office_.end(), listedBefore);

    // ---- The options of the figures.
    QGroupBox* gpbOpcoes =
        newGroup(QStringLiteral("gpbOpcoes"), QStringLiteral("Opções do cálculo"), this);
    auto* opcoes = new QVBoxLayout(gpbOpcoes);
    opcoes->setSpacing(2);
    for (const OptionText& o : kOptions) {
        auto* box = new QCheckBox(QString::fromUtf8(o.caption), gpbOpcoes);
        box->setObjectName(QString::fromUtf8(o.name));
        box->setChecked(rules.options.*o.field);
        const QString explanation = QString::fromUtf8(o.explanation);
        box->setAccessibleDescription(explanation);
        auto* words = new QLabel(explanation, gpbOpcoes);
        words->setWordWrap(true);
        words->setContentsMargins(20, 0, 0, 6);
        opcoes->addWidget(box);
        opcoes->addWidget(words);
        // Keeps each box beside its field, so that Rules() can read the options back without
        // looking widgets up by name.
        options_.emplace_back(o.field, box);
    }
    opcoes->addStretch();
    auto* allOff = new QLabel(
        QStringLiteral("Com todas as opções desmarcadas, as horas são as do cartão, como foram "
                       "calculadas."),
        gpbOpcoes);
    allOff->setWordWrap(true);
    opcoes->addWidget(allOff);
    dressContents(gpbOpcoes);
    // Comes after dressContents(), which has just made these boxes plain and black like everything
    // else in the group.
    for (const auto& [field, box] : options_) {
        looks::setLook(box, kSans, 11, looks::Bold, colors::Navy);
    }
    looks::setLook(allOff, kSans, 11, looks::Italic, colors::Maroon);
    gpbOpcoes->setMinimumWidth(390);

    // ---- The holidays of a year and the movable days.
    QGroupBox* gpbFeriados = newGroup(QStringLiteral("gpbFeriados"),
                                      QStringLiteral("Feriados nacionais e dias móveis"), this);
    auto* feriados = new QVBoxLayout(gpbFeriados);
    feriados->setSpacing(3);
    auto* anoLinha = new QHBoxLayout;
    auto* lblAno = new QLabel(QStringLiteral("&Ano:"), gpbFeriados);
    edtAno_ = new QSpinBox(gpbFeriados);
    edtAno_->setObjectName(QStringLiteral("edtAno"));
    edtAno_->setRange(1900, 2999);
    // A year outside the box's range is brought to the nearest end: 1850 becomes 1900.
    edtAno_->setValue(std::clamp(year, 1900, 2999));
    lblAno->setBuddy(edtAno_);
    anoLinha->addWidget(lblAno);
    anoLinha->addWidget(edtAno_);
    anoLinha->addStretch();
    feriados->addLayout(anoLinha);
    lstFeriados_ = newList(
        QStringLiteral("lstFeriados"),
        {QStringLiteral("Data"), QStringLiteral("Dia"), QStringLiteral("Feriado")}, gpbFeriados);
    lstFeriados_->setAccessibleName(QStringLiteral("Feriados do ano"));
    lstFeriados_->setMinimumHeight(170);
    feriados->addWidget(lstFeriados_);
    for (const rules::MovableDayInfo& info : rules::movableDays()) {
        // The box starts without a caption because its text carries the date in the chosen year;
        // showYear() writes it.
        auto* box = new QCheckBox(gpbFeriados);
        box->setObjectName(QString::fromUtf8(movableText(info.day).name));
        box->setChecked(rules.options.Keeps(info.day));
        feriados->addWidget(box);
        movable_.emplace_back(info.day, box);
    }
    dressContents(gpbFeriados);

    // ---- The office's own dates.
    QGroupBox* gpbEscritorio =
        newGroup(QStringLiteral("gpbEscritorio"),
                 QStringLiteral("Feriados do escritório (estaduais e municipais)"), this);
    auto* escritorio = new QVBoxLayout(gpbEscritorio);
    lstDatas_ = newList(QStringLiteral("lstDatas"),
                        {QStringLiteral("Data"), QStringLiteral("Descrição")}, gpbEscritorio);
    lstDatas_->setAccessibleName(QStringLiteral("Feriados do escritório"));
    lstDatas_->setMinimumHeight(80);
    escritorio->addWidget(lstDatas_);
    auto* entrada = new QHBoxLayout;
    auto* lblData = new QLabel(QStringLiteral("&Data:"), gpbEscritorio);
    edtData_ = new QLineEdit(gpbEscritorio);
    edtData_->setObjectName(QStringLiteral("edtData"));
    // Ten characters are just enough for the longer form, dd/mm/aaaa.
    edtData_->setMaxLength(10);
    edtData_->setPlaceholderText(QStringLiteral("dd/mm ou dd/mm/aaaa"));
    edtData_->setToolTip(
        QStringLiteral("dd/mm: feriado de todos os anos; dd/mm/aaaa: só naquele ano"));
    lblData->setBuddy(edtData_);
    auto* lblDescricao = new QLabel(QStringLiteral("D&escrição:"), gpbEscritorio);
    edtDescricao_ = new QLineEdit(gpbEscritorio);
    edtDescricao_->setObjectName(QStringLiteral("edtDescricao"));
    // The limit comes from the data layer's constant, so the field does not let the operator type
    // a description longer than that.
    edtDescricao_->setMaxLength(static_cast<int>(data::kHolidayDescriptionSize));
    edtDescricao_->setValidator(new PlainTextValidator(edtDescricao_));
    lblDescricao->setBuddy(edtDescricao_);
    entrada->addWidget(lblData);
    entrada->addWidget(edtData_, 2);
    entrada->addWidget(lblDescricao);
    entrada->addWidget(edtDescricao_, 5);
    escritorio->addLayout(entrada);
    auto* botoesDatas = new QHBoxLayout;
    auto* btnIncluir = new QPushButton(QStringLiteral("&Incluir"), gpbEscritorio);
    btnIncluir->setObjectName(QStringLiteral("btnIncluirData"));
    btnIncluir->setIcon(icons::icon(icons::NewDay));
    btnRemover_ = new QPushButton(QStringLiteral("Re&mover"), gpbEscritorio);
    btnRemover_->setObjectName(QStringLiteral("btnRemoverData"));
    btnRemover_->setIcon(icons::icon(icons::Delete));
    botoesDatas->addStretch();
    botoesDatas->addWidget(btnIncluir);
    botoesDatas->addWidget(btnRemover_);
    escritorio->addLayout(botoesDatas);
    dressContents(gpbEscritorio);
    // Measured only after dressContents() has set the font, since the width of the placeholder
    // depends on it.
    edtData_->setMinimumWidth(
        edtData_->fontMetrics().horizontalAdvance(edtData_->placeholderText()) + 24);

    // ---- Salvar, Cancelar.
    auto* btnSalvar = new QPushButton(QStringLiteral("&Salvar"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSalvar->setIcon(icons::icon(icons::Save));
    auto* btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setIcon(icons::icon(icons::Cancel));
    for (QPushButton* b : {btnSalvar, btnCancelar, btnIncluir, btnRemover_}) {
        looks::setLook(b, kGaramond, 13, looks::Plain, colors::Maroon);
        // Enter moves on, as everywhere in the program; Space presses the button.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(gpbFeriados, 3);
    right->addWidget(gpbEscritorio, 2);
    auto* columns = new QHBoxLayout;
    columns->addWidget(gpbOpcoes, 1);
    columns->addLayout(right, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnSalvar);
    botoes->addWidget(btnCancelar);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(columns);
    whole->addLayout(botoes);

    // Tab goes down the options, then through the holidays, the office's dates and the buttons.
    QList<QWidget*> order;
    for (const auto& [field, box] : options_) {
        order << box;
    }
    order << edtAno_ << lstFeriados_;
    for (const auto& [day, box] : movable_) {
        order << box;
    }
    order << lstDatas_ << edtData_ << edtDescricao_ << btnIncluir << btnRemover_ << btnSalvar
          << btnCancelar;
    // Each call links one neighbouring pair, so the loop stops one short of the end. Qt needs the
    // links made in sequence to form a single chain.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    // Connected after the year and the boxes got their first values, so that filling them does not
    // run showYear() on a half-built dialog.
    connect(edtAno_, &QSpinBox::valueChanged, this, [this] { showYear(); });
    for (const auto& [day, box] : movable_) {
        // Keeping or dropping a movable day changes the year's holidays, so the list is made
        // again. showYear() changes only the text of these boxes, not their state, and so does not
        // set this off again.
        connect(box, &QCheckBox::toggled, this, [this] { showYear(); });
    }
    connect(btnIncluir, &QPushButton::clicked, this, [this] { includeDate(); });
    connect(btnRemover_, &QPushButton::clicked, this, [this] { removeDate(); });
    // With WidgetShortcut the Delete key removes a date only while the list itself has the focus;
    // in the edits it still deletes text.
    connect(new QShortcut(QKeySequence::Delete, lstDatas_, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] { removeDate(); });
    // Follows the operator's moves in the list. showOfficeDates() sets the button as well, for the
    // cases where the current item does not change.
    connect(lstDatas_, &QTreeWidget::currentItemChanged, this,
            [this] { btnRemover_->setEnabled(lstDatas_->currentItem() != nullptr); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Chooses the first date, or passes -1 when there is none to choose.
    showOfficeDates(office_.empty() ? -1 : 0);
    // Besides filling the list, this first call gives the movable days their captions, which have
    // to be there before the minimum size is asked for below.
    showYear();
    order.front()->setFocus(Qt::TabFocusReason);
    // Wide enough for the lists' columns, and no taller than the controls need.
    resize(840, minimumSizeHint().height());
}

TfrmRegras::~TfrmRegras() = default;

data::OfficeRules TfrmRegras::Rules() const {
    // A fresh snapshot of what the dialog shows now, saved or not. Options and movable days come
    // from the boxes and the dates from office_; text still in the date and description edits is
    // not part of it.
    data::OfficeRules rules;
    for (const auto& [field, box] : options_) {
        rules.options.*field = box->isChecked();
    }
    for (const auto& [day, box] : movable_) {
        rules.options.SetKeeps(day, box->isChecked());
    }
    rules.holidays = office_;
    return rules;
}

void TfrmRegras::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter of the numeric keypad carries KeypadModifier, which is masked out so that both
    // Enter keys count as unmodified. Enter with Shift, Ctrl or Alt goes on to QDialog.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // Returning without calling QDialog keeps Enter from reaching its default-button handling;
        // the focus just goes to the next control in the tab order.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The year's holidays as the rules being set keep them, and the movable days' dates in it.
void TfrmRegras::showYear() {
    const int year = edtAno_->value();
    // Taken from the controls rather than from the stored rules, so the list previews changes not
    // yet saved.
    const data::OfficeRules rules = Rules();
    // Counting in sys_days lets an offset cross months and leap days. With Easter on 31/03/2024,
    // an offset of -2 gives 29/03 and one of 60 gives 30/05.
    const auto easter = std::chrono::sys_days{rules::easterSunday(year)};
    for (const auto& [day, box] : movable_) {
        const auto& infos = rules::movableDays();
        // The search finds its day because movable_ was filled from this same list, so the result
        // is used without comparing it with end().
        const auto info =
            std::find_if(infos.begin(), infos.end(),
                         [day](const rules::MovableDayInfo& i) { return i.day == day; });
        const rules::Date date{easter + std::chrono::days{info->daysFromEaster}};
        // The caption is taken from the table each time, not from the box, so dates do not pile up
        // when the year changes. Its ampersand goes along and keeps the Alt letter working.
        QString text =
            QString::fromUtf8(movableText(day).caption) + QStringLiteral(", ") + dayMonth(date);
        if (info->optionalDay) {
            text += QStringLiteral(" (ponto facultativo)");
        }
        box->setText(text);
    }

    lstFeriados_->clear();
    for (const rules::Holiday& h : rules.Calendar().HolidaysOf(year)) {
        QString name = QString::fromStdString(h.name);
        // Marks the office's own dates, which share this list with the other holidays of the year.
        if (h.kind == rules::HolidayKind::Office) {
            name += QStringLiteral(" (escritório)");
        }
        // Constructing the item with the list as parent both appends it and gives the list
        // ownership, so clear() deletes it later.
        auto* item = new QTreeWidgetItem(
            lstFeriados_,
            {dayMonth(h.date),
             fromUtf8(rules::weekdayName(std::chrono::weekday{std::chrono::sys_days{h.date}})),
             name});
        // The tooltip gives the whole name when the column is too narrow to show it.
        item->setToolTip(2, name);
    }
    lstFeriados_->resizeColumnToContents(0);
    lstFeriados_->resizeColumnToContents(1);
    if (lstFeriados_->topLevelItemCount() > 0) {  // for the arrows, nothing selected
        lstFeriados_->setCurrentItem(lstFeriados_->topLevelItem(0), 0,
                                     QItemSelectionModel::NoUpdate);
    }
}

// The office's dates again, the one at `current` (clamped to the list) chosen.
void TfrmRegras::showOfficeDates(int current) {
    // The rows are rebuilt in the order of office_, one for each date, so a row's number is also
    // the date's index. removeDate() depends on that.
    lstDatas_->clear();
    for (const rules::OfficeHoliday& h : office_) {
        auto* item =
            new QTreeWidgetItem(lstDatas_, {QString::fromStdString(rules::officeDateText(h)),
                                            QString::fromStdString(h.description)});
        item->setToolTip(1, item->text(1));
    }
    lstDatas_->resizeColumnToContents(0);
    const int count = lstDatas_->topLevelItemCount();
    if (count > 0 && current >= 0) {
        // The limit matters after a removal. Taking away the last of three dates passes 2 with two
        // rows left, so row 1 is chosen; taking away the middle one passes 1, which is now the
        // date that followed it.
        lstDatas_->setCurrentItem(lstDatas_->topLevelItem(std::min(current, count - 1)));
    }
    // Set here directly because an empty list that stays empty reports no change of current item,
    // and the button would otherwise remain enabled.
    btnRemover_->setEnabled(lstDatas_->currentItem() != nullptr);
}

void TfrmRegras::includeDate() {
    const std::string date = edtData_->text().toStdString();
    const std::string description = edtDescricao_->text().toStdString();
    // Gives back either the holiday or a problem to tell the operator, judged with the dates
    // already in office_ at hand. On a refusal neither office_ nor the typed text is changed.
    const rules::OfficeHolidayEntry entry = rules::readOfficeHoliday(date, description, office_);
    if (!entry.holiday) {
        // The date is the field to mend unless it would have been taken with a description.
        const bool dateTaken = rules::readOfficeHoliday(date, "-", office_).holiday.has_value();
        dialogs_.ShowMessage(QString::fromStdString(entry.problem));
        // The second reading used "-" as the description, so it tried the date alone. If that was
        // taken, the description is what failed and gets the focus; otherwise the date does, even
        // if both are wrong.
        QLineEdit* mend = dateTaken ? edtDescricao_ : edtData_;
        mend->setFocus(Qt::OtherFocusReason);
        mend->selectAll();
        return;
    }
    // The first place whose date sorts after the new one, so inserting there keeps office_ in
    // order without sorting again. It would come after an entry that compares equal.
    const auto at = std::upper_bound(office_.begin(), office_.end(), *entry.holiday, listedBefore);
    // Worked out before the insertion, which may move the vector's storage and leave the iterator
    // invalid. The index stays right and chooses the new row.
    const int index = static_cast<int>(at - office_.begin());
    office_.insert(at, *entry.holiday);
    showOfficeDates(index);
    showYear();
    // Both edits must be emptied once the date is in the list, because save() refuses while either
    // still holds text.
    edtData_->clear();
    edtDescricao_->clear();
    edtData_->setFocus(Qt::OtherFocusReason);
}

void TfrmRegras::removeDate() {
    // With no current item the index is -1. The button is disabled then, but the Delete shortcut
    // can still lead here.
    const int index = lstDatas_->indexOfTopLevelItem(lstDatas_->currentItem());
    if (index < 0) {
        return;
    }
    office_.erase(office_.begin() + index);
    // The same index now belongs to the date that followed, so pressing Delete repeatedly works
    // down the list.
    showOfficeDates(index);
    showYear();
    if (office_.empty()) {  // Remover is disabled now
        // A disabled button cannot keep the focus, so it goes to the date edit, where a new entry
        // would begin.
        edtData_->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmRegras::save() {
    // A date typed but never included would be lost without a word on closing, so saving stops
    // here. Spaces alone count as empty.
    if (!edtData_->text().trimmed().isEmpty() || !edtDescricao_->text().trimmed().isEmpty()) {
        dialogs_.ShowMessage(QStringLiteral(
            "A data digitada ainda não está na lista dos feriados do escritório.\rClique em "
            "\"Incluir\" para incluí-la, ou apague a data e a descrição, e clique em \"Salvar\" "
            "de novo."));
        edtData_->setFocus(Qt::OtherFocusReason);
        edtData_->selectAll();
        return;
    }
    // The callback gets a fresh copy of the rules and answers whether they were stored. If it
    // returns false the dialog stays open with everything as entered, ready for another try; with
    // no callback set, the dialog is simply accepted.
    if (Save && !Save(Rules())) {
        return;
    }
    accept();
}
