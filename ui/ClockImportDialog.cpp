/*
 * Leads the operator through importing punches already read from a time clock's file, on three
 * stacked pages: choice of month and employees, preview, and report. The constructor surveys the
 * file against the register and builds the pages. toPreview turns the checked rows into chosen_,
 * plans the cards into plan_ and finds stored cards like them into matches_. importCards stores
 * the cards by the operator's picks, then adds missing employees and the employer to the register
 * and composes report_, which saveReport writes out. Those members carry the state between steps,
 * so importCards depends on toPreview having run.
 */
#include "ui/ClockImportDialog.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "calc/MonthName.h"
#include "calc/TimeText.h"
#include "data/OperatorMessage.h"
#include "data/cards/CardStore.h"
#include "export/ExportError.h"
#include "export/ExportFile.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "timeclock/PersonId.h"
#include "widgets/BusyCursor.h"

namespace {

// These values are indexes into pages_, so the constructor must build the pages in this same
// order.
enum Page { FilePage, PreviewPage, ReportPage };
// The order must match the header labels set in buildFilePage, and the table is created with this
// same number of columns.
enum PeopleColumn { KeyColumn, NameColumn, DiariaColumn, MonthsColumn, RegisterColumn };

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Pads with zeros to two digits: 7 gives "07", while 12 stays "12".
QString two(unsigned v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString shownDate(const timeclock::Date& d) {
    return two(unsigned(d.day())) + QLatin1Char('/') + two(unsigned(d.month())) + QLatin1Char('/') +
           QString::number(int(d.year()));
}

QString monthText(int year, int month) {
    return text(std::string(calc::monthName(month))) + QStringLiteral(" de ") +
           QString::number(year);
}

QString hhmm(calc::TimeValue t) {
    return text(calc::formatHHMM(t));
}

// Taking off the start of the day leaves the minutes since midnight, as p.when counts in minutes:
// 17:05 leaves 1025, and 1025 / 60 = 17 with remainder 5.
QString punchTime(const timeclock::DayPunch& p) {
    const auto minutes = (p.when - std::chrono::floor<std::chrono::days>(p.when)).count();
    return two(static_cast<unsigned>(minutes / 60)) + QLatin1Char(':') +
           two(static_cast<unsigned>(minutes % 60));
}

// Auto-default is turned off because Qt would otherwise let a focused button take over the Enter
// key; showPage alone decides which button is the default. The object name lets the button be
// found by name.
QPushButton* button(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The order matters here: the register is read before the survey that compares against it, and the
// survey comes before the pages that display it. showPage comes last because it touches the
// buttons and widgets of the three pages.
ClockImportDialog::ClockImportDialog(Services services, QString fileName, timeclock::AfdFile file,
                                     timeclock::Pairing pairing, QWidget* parent)
    : QDialog(parent),
      s_(std::move(services)),
      fileName_(std::move(fileName)),
      file_(std::move(file)),
      pairing_(std::move(pairing)) {
    setObjectName(QStringLiteral("dlgImportarAfd"));
    setWindowTitle(QStringLiteral("Importar marcações do relógio (AFD)"));
    // A register that cannot be read does not end the import: the operator is told, and the survey
    // goes on without registered employees.
    try {
        registered_ = s_.employees.List();
    } catch (const std::exception& e) {
        s_.dialogs.ShowMessage(text(data::operatorMessage(e)));
    }
    survey_ = data::surveyFile(file_, pairing_, registered_);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pgsImportar"));
    back_ = button(this, QStringLiteral("< &Voltar"), "btnVoltar");
    next_ = button(this, QStringLiteral("&Avançar >"), "btnAvancar");
    import_ = button(this, QStringLiteral("&Importar"), "btnImportar");
    save_ = button(this, QStringLiteral("&Salvar relatório..."), "btnSalvarRelatorio");
    close_ = button(this, QStringLiteral("&Fechar"), "btnFecharImportacao");
    buildFilePage();
    buildPreviewPage();
    buildReportPage();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addStretch();
    for (QPushButton* b : {back_, next_, import_, close_}) {
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    resize(820, 560);

    connect(back_, &QPushButton::clicked, this, [this] { showPage(FilePage); });
    connect(next_, &QPushButton::clicked, this, [this] { toPreview(); });
    connect(import_, &QPushButton::clicked, this, [this] { importCards(); });
    connect(save_, &QPushButton::clicked, this, [this] { saveReport(); });
    // One button serves two outcomes. On the report page the import has been carried out, so
    // closing accepts; on the earlier pages it is a cancel and rejects.
    connect(close_, &QPushButton::clicked, this,
            [this] { pages_->currentIndex() == ReportPage ? accept() : reject(); });
    showPage(FilePage);
}

// Shows what the file holds and offers the month and the employees to import. It relies on survey_
// being filled, and ends by marking the employees of the month it preselects.
void ClockImportDialog::buildFilePage() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("pgArquivo"));
    const timeclock::Header& h = file_.header;
    QString summary = QStringLiteral("Arquivo: %1\n").arg(fileName_);
    summary +=
        QStringLiteral("Relógio nº %1%2 (%3)\n")
            .arg(text(h.clockNumber),
                 h.clockModel.empty() ? QString() : QStringLiteral(", ") + text(h.clockModel),
                 text(timeclock::layoutName(file_.layout)));
    summary += QStringLiteral("Empresa: %1 (%2 %3)\n")
                   .arg(text(h.companyName),
                        h.employerIdKind == '2' ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
                        text(h.employerId));
    // firstPunch stands for both ends of the period: when it is set, lastPunch is read without a
    // test of its own.
    if (survey_.firstPunch) {
        summary += QStringLiteral("Marcações de %1 a %2: %3 marcações, %4 funcionários\n")
                       .arg(shownDate(*survey_.firstPunch), shownDate(*survey_.lastPunch))
                       .arg(file_.punches.size())
                       .arg(survey_.employees.size());
    } else {
        summary += QStringLiteral("O arquivo não tem marcações.\n");
    }
    // Problems beyond those listed are merely counted, so both figures are added: 100 listed and 5
    // not listed give 105. The sum also picks between the singular and the plural wording.
    const auto problems = static_cast<long long>(file_.problems.size()) + file_.problemsNotListed;
    summary += problems == 0
                   ? QStringLiteral("O arquivo foi conferido sem problemas.")
                   : QStringLiteral("%1 no arquivo: ficam de fora e estão no relatório.")
                         .arg(problems == 1 ? QStringLiteral("1 problema")
                                            : QStringLiteral("%1 problemas").arg(problems));
    summary_ = new QLabel(summary, page);
    summary_->setObjectName(QStringLiteral("lblResumo"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    month_ = new QComboBox(page);
    month_->setObjectName(QStringLiteral("cbxMesImportar"));
    // Counts the punched days of each month over the employees together, so two people punching on
    // the same date add 2.
    std::map<std::pair<int, int>, int> daysInMonth;
    for (const timeclock::PunchedDay& d : pairing_.days) {
        ++daysInMonth[{int(d.date.year()), static_cast<int>(unsigned(d.date.month()))}];
    }
    int best = 0;
    for (const auto& [year, month] : survey_.months) {
        // Year and month travel as one number in the item's data: March 2024 is 202403. toPreview
        // takes it apart again with / 100 and % 100, and monthChosen compares it whole.
        month_->addItem(monthText(year, month), year * 100 + month);
        // Preselects the month with the most punched days. Because of >=, a tie goes to the month
        // later in the list: counts of 40, 60 and 60 move best from 0 to 1 to 2. The first month
        // is compared with itself, which keeps best at 0.
        if (daysInMonth[{year, month}] >=
            daysInMonth[survey_.months[static_cast<std::size_t>(best)]]) {
            best = month_->count() - 1;
        }
    }
    auto* monthLabel = new QLabel(QStringLiteral("&Mês a importar:"), page);
    monthLabel->setBuddy(month_);

    people_ = new QTableWidget(0, 5, page);
    people_->setObjectName(QStringLiteral("grdFuncionariosAfd"));
    people_->setHorizontalHeaderLabels({QStringLiteral("CPF/PIS"), QStringLiteral("Nome no cartão"),
                                        QStringLiteral("Horas diárias"),
                                        QStringLiteral("Meses com marcações"),
                                        QStringLiteral("Cadastro")});
    people_->verticalHeader()->hide();
    people_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key starts editing besides F2 and a double click, so a name can be typed straight over;
    // the item flags decide which cells accept it.
    people_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed);
    people_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    auto* peopleLabel = new QLabel(
        QStringLiteral("F&uncionários (espaço marca ou desmarca; F2 altera o nome ou as horas):"),
        page);
    peopleLabel->setBuddy(people_);

    auto* row = new QHBoxLayout;
    row->addWidget(monthLabel);
    row->addWidget(month_);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(summary_);
    layout->addLayout(row);
    layout->addWidget(peopleLabel);
    layout->addWidget(people_);
    pages_->addWidget(page);

    // The rows must exist before monthChosen, which dereferences their items. It is called by hand
    // and connected afterwards, because setCurrentIndex gives no signal when the index is already
    // the current one, and an early connection could run it twice.
    fillEmployees();
    month_->setCurrentIndex(best);
    monthChosen();
    connect(month_, &QComboBox::currentIndexChanged, this, [this] { monthChosen(); });
}

// Row r always stands for survey_.employees[r]. monthChosen and toPreview find the employee by row
// number, so sorting or removing rows in this table would break that link.
void ClockImportDialog::fillEmployees() {
    people_->setRowCount(static_cast<int>(survey_.employees.size()));
    for (int r = 0; r < people_->rowCount(); ++r) {
        const data::FileEmployee& e = survey_.employees[static_cast<std::size_t>(r)];
        auto* key = new QTableWidgetItem(text(e.key));
        // Leaves out the editable flag, so the key can be checked but not altered. The name and
        // daily hours keep the default flags of a table item, which allow editing.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        people_->setItem(r, KeyColumn, key);
        people_->setItem(r, NameColumn, new QTableWidgetItem(text(e.nome)));
        // An employee without a register entry starts at eight hours a day, which the operator can
        // change before going on.
        people_->setItem(
            r, DiariaColumn,
            new QTableWidgetItem(e.employee ? hhmm(e.employee->diaria) : QStringLiteral("08:00")));
        QStringList months;
        for (const timeclock::EmployeeMonth& m : e.months) {
            months << monthText(m.year, m.month);
        }
        // These two columns are information for the operator, hence without the editable flag.
        for (int c : {MonthsColumn, RegisterColumn}) {
            auto* item = new QTableWidgetItem(
                c == MonthsColumn ? months.join(QStringLiteral(", "))
                                  : (e.registered ? QStringLiteral("cadastrado")
                                                  : QStringLiteral("será incluído")));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            people_->setItem(r, c, item);
        }
    }
    people_->resizeColumnsToContents();
    people_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
}

// The employees with days in the month chosen are all marked; the others cannot be.
void ClockImportDialog::monthChosen() {
    // With no month in the list the data is invalid and converts to 0, which matches no employee,
    // so the rows end up disabled and unchecked.
    const int ym = month_->currentData().toInt();
    for (int r = 0; r < people_->rowCount(); ++r) {
        const data::FileEmployee& e = survey_.employees[static_cast<std::size_t>(r)];
        const bool has = std::any_of(e.months.begin(), e.months.end(),
                                     [&](const auto& m) { return m.year * 100 + m.month == ym; });
        // Just the enabled bit changes; whether a cell can be edited or checked stays as
        // fillEmployees set it.
        for (int c = 0; c < people_->columnCount(); ++c) {
            QTableWidgetItem* item = people_->item(r, c);
            Qt::ItemFlags flags = item->flags();
            flags.setFlag(Qt::ItemIsEnabled, has);
            item->setFlags(flags);
        }
        // Choosing another month sets the marks anew and drops those made by hand. Names and hours
        // already edited are kept, as their text is not touched.
        people_->item(r, KeyColumn)->setCheckState(has ? Qt::Checked : Qt::Unchecked);
    }
    people_->resizeColumnToContents(KeyColumn);
}

// The tree has ten columns that toPreview fills by number: 0 is the day, 1 to 4 the times in and
// out, 5 to 8 the computed hours and 9 the situation. Moving a heading means changing those
// numbers too.
void ClockImportDialog::buildPreviewPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("pgPrevia"));
    preview_ = new QTreeWidget(page);
    preview_->setObjectName(QStringLiteral("treePrevia"));
    preview_->setHeaderLabels({QStringLiteral("Dia"), QStringLiteral("Entrada"),
                               QStringLiteral("Saída"), QStringLiteral("Entrada"),
                               QStringLiteral("Saída"), QStringLiteral("Trab."),
                               QStringLiteral("Noturna"), QStringLiteral("Extra"),
                               QStringLiteral("Menor"), QStringLiteral("Situação")});
    auto* previewLabel = new QLabel(QStringLiteral("&Prévia dos cartões:"), page);
    previewLabel->setBuddy(preview_);
    leftOut_ = new QPlainTextEdit(page);
    leftOut_->setObjectName(QStringLiteral("txtDeFora"));
    leftOut_->setReadOnly(true);
    leftOut_->setMaximumHeight(110);
    // Tab would otherwise be taken by the text box; this lets the keyboard move on to the next
    // widget.
    leftOut_->setTabChangesFocus(true);
    auto* leftLabel = new QLabel(QStringLiteral("&Ficou de fora:"), page);
    leftLabel->setBuddy(leftOut_);
    stored_ = new QTableWidget(0, 5, page);
    stored_->setObjectName(QStringLiteral("grdJaGravados"));
    stored_->setHorizontalHeaderLabels({QStringLiteral("Cartão"), QStringLiteral("Nome"),
                                        QStringLiteral("Mês"), QStringLiteral("Ano"),
                                        QStringLiteral("Já gravado: o que fazer")});
    stored_->verticalHeader()->hide();
    stored_->setMaximumHeight(110);
    stored_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* storedLabel =
        new QLabel(QStringLiteral("Cartões &já gravados do mesmo funcionário e mês:"), page);
    storedLabel->setBuddy(stored_);
    storedLabel->setObjectName(QStringLiteral("lblJaGravados"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(previewLabel);
    layout->addWidget(preview_, 1);
    layout->addWidget(leftLabel);
    layout->addWidget(leftOut_);
    layout->addWidget(storedLabel);
    layout->addWidget(stored_);
    pages_->addWidget(page);
}

void ClockImportDialog::buildReportPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("pgRelatorio"));
    reportText_ = new QPlainTextEdit(page);
    reportText_->setObjectName(QStringLiteral("txtRelatorio"));
    reportText_->setReadOnly(true);
    reportText_->setTabChangesFocus(true);
    auto* label = new QLabel(QStringLiteral("&Relatório da importação:"), page);
    label->setBuddy(reportText_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(reportText_);
    pages_->addWidget(page);
}

// Sets the buttons, the default button and the focus to suit the page. The back button shows on
// the preview alone, so once the report is reached there is no way to return and import the same
// plan again.
void ClockImportDialog::showPage(int page) {
    pages_->setCurrentIndex(page);
    back_->setVisible(page == PreviewPage);
    next_->setVisible(page == FilePage);
    import_->setVisible(page == PreviewPage);
    save_->setVisible(page == ReportPage);
    close_->setText(page == ReportPage ? QStringLiteral("&Fechar") : QStringLiteral("&Cancelar"));
    // Cleared first, so that the button of the page just left does not remain the default while
    // hidden.
    for (QPushButton* b : {next_, import_, close_}) {
        b->setDefault(false);
    }
    QPushButton* main = page == FilePage ? next_ : page == PreviewPage ? import_ : close_;
    main->setDefault(true);
    // plan_ comes from the latest toPreview; a plan without cards can be looked at but not
    // imported.
    import_->setEnabled(!plan_.cards.empty());
    if (page == FilePage) {
        people_->setFocus();
    } else if (page == PreviewPage) {
        preview_->setFocus();
    } else {
        reportText_->setFocus();
    }
}

// Checks the marked rows, plans the cards and rebuilds the preview. It runs afresh each time the
// operator advances, so changes made after going back are taken up. A refused row or a failed
// lookup of stored cards leaves the file page showing.
void ClockImportDialog::toPreview() {
    const int ym = month_->currentData().toInt();
    // Month numbers in the list are never 0, so 0 means that there is no month to choose.
    if (ym == 0) {
        s_.dialogs.ShowMessage(QStringLiteral("O arquivo não tem marcações a importar."));
        return;
    }
    chosen_.clear();
    for (int r = 0; r < people_->rowCount(); ++r) {
        // Both tests must pass: the box is checked, and the row is enabled for the chosen month.
        if (people_->item(r, KeyColumn)->checkState() != Qt::Checked ||
            !(people_->item(r, KeyColumn)->flags() & Qt::ItemIsEnabled)) {
            continue;
        }
        const data::FileEmployee& e = survey_.employees[static_cast<std::size_t>(r)];
        const std::string nome = people_->item(r, NameColumn)->text().toStdString();
        // Tells the operator the reason and puts the cursor on the offending cell. The caller
        // returns at once, leaving chosen_ part filled; the next attempt clears it.
        const auto refuse = [&](const QString& why, int column) {
            s_.dialogs.ShowMessage(QStringLiteral("%1: %2").arg(text(e.key), why));
            people_->setCurrentCell(r, column);
            people_->setFocus();
        };
        // An empty text from employeeNameProblem means that the name is accepted.
        if (const std::string why = data::employeeNameProblem(nome); !why.empty()) {
            return refuse(text(why), NameColumn);
        }
        // Compared for newcomers alone, since a registered employee's name would match that
        // person's own entry. The check happens here so a clash is settled before cards are stored
        // under the name.
        if (!e.registered) {
            for (const data::Employee& other : registered_) {
                if (data::sameEmployeeName(other.nome, nome)) {
                    return refuse(QStringLiteral("já há um funcionário chamado %1 no cadastro, "
                                                 "com outro CPF/PIS: mude o nome.")
                                      .arg(text(other.nome)),
                                  NameColumn);
                }
            }
        }
        // Spaces around the hours are ignored; a text that cannot be parsed gives no value and
        // sends the operator back to the cell.
        const auto diaria =
            calc::parseTimeText(people_->item(r, DiariaColumn)->text().trimmed().toStdString());
        if (!diaria) {
            return refuse(QStringLiteral("Hora Inválida!"), DiariaColumn);
        }
        chosen_.push_back({e.key, std::string(data::trimmedName(nome)), *diaria});
    }
    if (chosen_.empty()) {
        s_.dialogs.ShowMessage(QStringLiteral("Marque ao menos um funcionário para importar."));
        people_->setFocus();
        return;
    }
    // For 202403 this passes year 2024 and month 3.
    plan_ = data::planImport(file_, pairing_, ym / 100, ym % 100, chosen_);
    // Emptied before the lookup, so a failure cannot leave matches from an earlier plan beside the
    // new one.
    matches_.clear();
    try {
        matches_ = s_.storedLike(plan_.cards);
    } catch (const std::exception& e) {
        s_.dialogs.ShowMessage(text(data::operatorMessage(e)));
        return;
    }

    // One branch for each chosen employee, with that person's days beneath. Days on the card show
    // their computed hours; the others show the raw punches and why they stay out.
    preview_->clear();
    for (const data::ImportChoice& c : chosen_) {
        // Stays null when the plan has no card for this employee, and the heading then counts 0
        // days on the card.
        const data::ImportedCard* card = nullptr;
        for (const data::ImportedCard& k : plan_.cards) {
            if (k.key == c.key) {
                card = &k;
            }
        }
        int shown = 0;
        int out = 0;
        auto* top = new QTreeWidgetItem(preview_);
        for (const timeclock::PunchedDay& d : plan_.shownDays) {
            if (d.key != c.key) {
                continue;
            }
            ++shown;
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, shownDate(d.date));
            if (d.status == timeclock::DayStatus::Paired && card) {
                const int dia = static_cast<int>(unsigned(d.date.day()));
                const auto stored =
                    std::find_if(card->days.days.begin(), card->days.days.end(),
                                 [&](const calc::StoredDay& s) { return s.day == dia; });
                const calc::StoredDay& s = *stored;
                const calc::TimeValue cells[8] = {s.e1p,  s.s1p,     s.e2p,   s.s2p,
                                                  s.trab, s.noturna, s.extra, s.menor};
                for (int i = 0; i < 8; ++i) {
                    item->setText(1 + i, hhmm(cells[i]));
                }
                item->setText(
                    9, s.menor.Seconds() > 0 ? QStringLiteral("curto") : QStringLiteral("ok"));
            } else {
                ++out;
                // The tree has four columns for times, so of six punches the first four appear.
                for (std::size_t i = 0; i < d.punches.size() && i < 4; ++i) {
                    item->setText(1 + static_cast<int>(i), punchTime(d.punches[i]));
                }
                item->setText(9, d.status == timeclock::DayStatus::OddPunches
                                     ? QStringLiteral("marcação ímpar: fica de fora")
                                     : QStringLiteral("mais de dois períodos: fica de fora"));
            }
        }
        // Written after the loop because it needs the count: 20 days on the card and 2 left out
        // read "20 no cartão, 2 de fora", and the last part vanishes when nothing is left out.
        top->setText(0, QStringLiteral("%1 (%2): %3 no cartão%4")
                            .arg(text(c.nome), text(c.key))
                            .arg(card ? card->days.days.size() : 0)
                            .arg(out > 0 ? QStringLiteral(", %1 de fora").arg(out) : QString()));
        top->setFirstColumnSpanned(true);
        // Up to 31 days, the most a month can have, are shown open; a longer list starts folded.
        top->setExpanded(shown <= 31);
    }
    for (int c = 0; c < preview_->columnCount(); ++c) {
        preview_->resizeColumnToContents(c);
    }

    QStringList lines;
    // A note may lack a name or a line number; an empty name or a line of 0 drops that prefix,
    // leaving the text alone.
    for (const data::ImportNote& n : plan_.notes) {
        lines << (n.nome.empty() ? QString() : text(n.nome) + QStringLiteral(": ")) +
                     (n.line > 0 ? QStringLiteral("linha %1: ").arg(n.line) : QString()) +
                     text(n.text);
    }
    leftOut_->setPlainText(lines.isEmpty() ? QStringLiteral("Nada.")
                                           : lines.join(QLatin1Char('\n')));

    // Row r corresponds to matches_[r], a link that importCards uses to read the operator's picks
    // back.
    stored_->setRowCount(static_cast<int>(matches_.size()));
    for (int r = 0; r < stored_->rowCount(); ++r) {
        const data::StoredMatch& m = matches_[static_cast<std::size_t>(r)];
        // The year of a stored card may be absent, and is then shown as not kept.
        const QString cells[4] = {QString::number(m.controle), text(m.nome), text(m.mes),
                                  m.ano ? QString::number(*m.ano) : QStringLiteral("não guardado")};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            stored_->setItem(r, c, item);
        }
        // importCards goes by the index, 0 to skip and 1 to replace, so the order of the entries
        // is fixed. A new box starts at 0: a stored card is replaced just when the operator asks
        // for it, and the pick must be made again after a new preview.
        auto* action = new QComboBox(stored_);
        action->setObjectName(QStringLiteral("cbxAcao%1").arg(m.controle));
        action->addItems(
            {QStringLiteral("Pular (não importar)"), QStringLiteral("Substituir pelo importado")});
        stored_->setCellWidget(r, 4, action);
    }
    stored_->resizeColumnsToContents();
    stored_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    stored_->setEnabled(!matches_.empty());
    // Comes last because showPage enables the import button from the new plan_.
    showPage(PreviewPage);
}

// Works in a fixed order: settle the picks, store the cards, then update the register and build
// the report. A failure to store stops everything after it, whereas a later failure becomes a note
// in the report, since the cards are already stored by then.
void ClockImportDialog::importCards() {
    std::vector<data::ImportedCard> cards;
    std::vector<std::string> skipped;
    for (std::size_t i = 0; i < plan_.cards.size(); ++i) {
        // A copy, so that plan_ stays as planned and a failed attempt can be repeated with other
        // picks.
        data::ImportedCard card = plan_.cards[i];
        bool skip = false;
        for (int r = 0; r < stored_->rowCount(); ++r) {
            const data::StoredMatch& m = matches_[static_cast<std::size_t>(r)];
            // m.card is a position in plan_.cards, not a card number, which is why the outer loop
            // counts by index.
            if (m.card != i) {
                continue;
            }
            const auto* action = static_cast<QComboBox*>(stored_->cellWidget(r, 4));
            // replaces holds a single card number, so the first row set to replace is the one that
            // counts.
            if (action->currentIndex() == 1 && !card.replaces) {
                card.replaces = m.controle;
            } else if (action->currentIndex() == 0) {
                skip = true;
                skipped.push_back(*card.row.NOME + ", " + *card.row.MES +
                                  ": já gravado como cartão " + std::to_string(m.controle) +
                                  "; não importado.");
            }
        }
        // One replacement outweighs a skip: with card 12 set to skip and card 15 to replace, the
        // import goes ahead in place of 15. The card is left out when its matches include a skip
        // and no replacement.
        if (skip && !card.replaces) {
            continue;
        }
        cards.push_back(std::move(card));
    }
    std::vector<std::string> stored;
    std::vector<data::ImportNote> notes = plan_.notes;
    for (const std::string& s : skipped) {
        notes.push_back({"", 0, s});
    }
    // With every card skipped there is nothing to store, but the register and the report are still
    // handled below.
    if (!cards.empty()) {
        BusyCursor cursor;
        try {
            storedNumbers_ = s_.cards.StoreImportedCards(cards, s_.now());
        } catch (const std::exception& e) {
            // Brings the normal cursor back before the message, which would otherwise wait for an
            // answer under the busy one. The return keeps the preview open with the picks as they
            // were.
            cursor.Restore();
            s_.dialogs.ShowMessage(QStringLiteral("Nenhum cartão foi gravado.\r") +
                                   text(data::operatorMessage(e)));
            return;
        }
    }
    // The numbers run parallel to cards: storedNumbers_[i] is the card number given to cards[i],
    // so cards must keep its order after storing.
    for (std::size_t i = 0; i < storedNumbers_.size(); ++i) {
        const data::ImportedCard& c = cards[i];
        stored.push_back("Cartão " + std::to_string(storedNumbers_[i]) + ": " + *c.row.NOME + ", " +
                         *c.row.MES + " de " + std::to_string(c.days.year.value_or(0)) + ", " +
                         std::to_string(c.days.days.size()) +
                         (c.days.days.size() == 1 ? " dia" : " dias") + " (CPF/PIS " + c.key + ")" +
                         (c.replaces ? " no lugar do cartão gravado" : ""));
    }
    // The register learns the employees it lacked, and the employer is kept.
    for (const data::ImportChoice& c : chosen_) {
        const data::FileEmployee* e = nullptr;
        for (const data::FileEmployee& f : survey_.employees) {
            if (f.key == c.key) {
                e = &f;
            }
        }
        // Employees the survey found in the register are passed over; their edited name or hours
        // go to the cards alone.
        if (e == nullptr || e->registered) {
            continue;
        }
        data::Employee added;
        added.nome = c.nome;
        added.diaria = c.diaria;
        // The key may pass the check digits of both documents. Valid as CPF alone, it goes to cpf;
        // valid as both, it goes to cpf under the Portaria671 layout and to pis under another;
        // valid as PIS alone or as neither, it goes to pis.
        const bool cpf = timeclock::cpfCheckDigitsValid(c.key);
        const bool pis = timeclock::pisCheckDigitsValid(c.key);
        (cpf && (!pis || file_.layout == timeclock::Layout::Portaria671) ? added.cpf : added.pis) =
            c.key;
        // Caught for each person separately, so one who cannot be added does not keep the next
        // from being tried.
        try {
            s_.employees.Add(added);
            notes.push_back({c.nome, 0, "incluído no cadastro de funcionários."});
        } catch (const std::exception& failure) {
            notes.push_back({c.nome, 0,
                             "não foi incluído no cadastro de funcionários: " +
                                 data::operatorMessage(failure)});
        }
    }
    // A file without an employer's number leaves the stored employer alone. Kind '2' is passed as
    // 2, and any other value as 1, the same split that the file page shows as CPF or CNPJ.
    if (!file_.header.employerId.empty()) {
        try {
            s_.employees.SetEmployer({file_.header.employerIdKind == '2' ? 2 : 1,
                                      file_.header.employerId, file_.header.companyName});
        } catch (const std::exception& failure) {
            notes.push_back(
                {"", 0,
                 "o empregador do arquivo não foi guardado: " + data::operatorMessage(failure)});
        }
    }
    // Kept as a member so that saveReport writes the same text that is shown.
    report_ = data::reportText(fileName_.toStdString(), notes, stored);
    reportText_->setPlainText(text(report_));
    showPage(ReportPage);
}

// Can be used repeatedly, since it changes neither report_ nor the page. Leaving the file chooser
// ends it silently.
void ClockImportDialog::saveReport() {
    const std::optional<QString> path =
        s_.files.SaveFileName(QStringLiteral("Salvar relatório"),
                              s_.documents + QStringLiteral("/relatorio-importacao.txt"),
                              QStringLiteral("Textos (*.txt)"));
    if (!path) {
        return;
    }
    // Creating, writing and committing share one handler: a failure in any of them shows its
    // message, and the operator can try again with another name.
    try {
        exporting::ExportFile out(std::filesystem::path(QFile::encodeName(*path).toStdString()));
        out.Write(report_);
        out.Commit();
    } catch (const std::exception& e) {
        s_.dialogs.ShowMessage(text(e.what()));
    }
}
