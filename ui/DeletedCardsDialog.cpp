/*
 * Lists the deleted cards in a dialog and hands the marked ones to a callback that brings them
 * back. The model reads the batch headings in one go and the cards page by page, so a row keeps
 * only its card and the index of its batch. A mark made by key, click or the batch button ends in
 * dataChanged, from which the dialog refreshes its count and its buttons. When the callback
 * returns false the list is read again and the marks are dropped. Rows and marks refer to batches
 * by index, so the three are cleared together.
 */
#include "ui/DeletedCardsDialog.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "data/cards/CardStore.h"
#include "widgets/Looks.h"

namespace {

const QString kSans = QStringLiteral("MS Sans Serif");
const QString kGaramond = QStringLiteral("Garamond");
constexpr int kPage = 200;  // rows read at a time, as the list is scrolled

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// "2026-12-22 08:30:00" as the operator reads it: "22/12/2026 08:30".
QString shownTime(const std::string& stored) {
    // The offsets assume the year-first layout and reach up to the minutes: day at 8, month at 5,
    // year at 0, time at 11. That takes 16 characters, so a shorter text, an empty one included,
    // is shown as it was stored.
    const QString t = text(stored);
    if (t.size() < 16) {
        return t;
    }
    return t.mid(8, 2) + '/' + t.mid(5, 2) + '/' + t.left(4) + ' ' + t.mid(11, 5);
}

}  // namespace

// The deleted cards, newest batch first and each batch in number order, read a page at a time
// (canFetchMore/fetchMore) so that a clearing of a million cards opens as fast as one card. The
// marks are kept by batch: a whole batch marked stays one mark, whatever of it was read.
class DeletedCardsModel : public QAbstractTableModel {
  public:
    // The order is shared with the titles in headerData and the widths set by the dialog. Columns
    // is not a column but their count, so it has to stay last.
    enum Column { Numero, Nome, Mes, ExcluidoEm, Motivo, Columns };

    DeletedCardsModel(std::function<data::CardStore&()> cards, std::chrono::local_seconds now,
                      int days, std::function<void(const std::exception&)> failed, QObject* parent)
        : QAbstractTableModel(parent),
          cards_(std::move(cards)),
          now_(now),
          days_(days),
          failed_(std::move(failed)) {
        // Reads the store inside the constructor, so failed_ can be called before the dialog that
        // owns the model is complete.
        Reload();
    }

    // Starts over with the same now_ and days_ the model was made with, so a later reload covers
    // the same span of days. The marks go too, because their keys are indexes into the old
    // batches_.
    void Reload() {
        beginResetModel();
        rows_.clear();
        choices_.clear();
        nextBatch_ = 0;
        after_ = 0;
        batches_.clear();
        readFailed_ = false;
        try {
            // When this throws, batches_ stays empty as cleared above, so canFetchMore answers
            // false and the model simply has no rows.
            batches_ = cards_().DeletedBatches(now_, days_);
        } catch (const std::exception& e) {
            readFailed_ = true;
            failed_(e);
        }
        endResetModel();
        // The first page is read after the reset has ended, since fetchMore announces its own row
        // insertion and that may not be nested in a reset.
        if (canFetchMore({})) {
            fetchMore({});
        }
    }

    bool Empty() const { return batches_.empty(); }
    // Tells of the batch list alone; a page that can't be read goes to failed_ without setting
    // this.
    bool ReadFailed() const { return readFailed_; }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : Columns;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        // The row brings its own number, name and month, while the time and reason of deletion
        // come from its batch and are the same for each card in it.
        const Row& row = rows_[static_cast<std::size_t>(index.row())];
        const data::DeletedBatch& batch = batches_[row.batch];
        // Only the number column answers for the check state; an empty answer in the others keeps
        // boxes out of them.
        if (role == Qt::CheckStateRole && index.column() == Numero) {
            return IsChosen(row) ? Qt::Checked : Qt::Unchecked;
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        switch (index.column()) {
            case Numero:
                return QString::number(row.card.controle);
            case Nome:
                return text(row.card.nome);
            case Mes:
                return text(row.card.mes);
            case ExcluidoEm:
                return shownTime(batch.excluidaEm);
            case Motivo:
                return text(batch.motivo);
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const QString titles[] = {QStringLiteral("N.º"),
                                         QStringLiteral("Nome do Funcionário"),
                                         QStringLiteral("Mês de Calculo"),
                                         QStringLiteral("Excluído em"), QStringLiteral("Motivo")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < Columns) {
            return titles[section];
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == Numero) {
            f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

    // A click on the box of the number.
    bool setData(const QModelIndex& index, const QVariant&, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid()) {
            return false;
        }
        // The value the view sends is ignored: the mark is inverted from what Toggle finds in
        // choices_.
        Toggle(index.row());
        return true;
    }

    // True while a batch is not known to be used up, which can mean one more fetch that finds
    // nothing.
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && nextBatch_ < batches_.size();
    }

    // Fills one page, crossing batches where needed. With batches of 150 and 120 cards, the first
    // call asks for 200 and gets 150, moves on, asks for 50 and gets them, and remembers the last
    // number in after_. The second call asks for 200 after that number, gets the remaining 70 and
    // so finishes the batch.
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid()) {
            return;
        }
        std::vector<Row> page;
        try {
            while (page.size() < static_cast<std::size_t>(kPage) && nextBatch_ < batches_.size()) {
                const int wanted = kPage - static_cast<int>(page.size());
                const auto cards =
                    cards_().DeletedCardsOf(batches_[nextBatch_].lote, after_, wanted);
                for (const data::DeletedCard& c : cards) {
                    page.push_back({nextBatch_, c});
                }
                // Fewer cards than asked for means the batch is used up. A batch that ends exactly
                // on the page looks unfinished here, and the next call gets none from it and moves
                // on.
                if (static_cast<int>(cards.size()) < wanted) {
                    ++nextBatch_;
                    after_ = 0;
                } else {
                    // wanted is at least 1 inside the loop, so cards has a last element here.
                    // Going on from its number works because a batch is read in number order.
                    after_ = cards.back().controle;
                }
            }
        } catch (const std::exception& e) {
            // Set before failed_ is called, so canFetchMore already answers false and scrolling
            // doesn't repeat the failing read. Cards gathered before the failure are still added
            // below.
            nextBatch_ = batches_.size();  // the rest stays unread
            failed_(e);
        }
        // Happens when the last batch ended exactly on the previous page, or when the first read
        // of this page failed. Announcing an insertion of no rows would give Qt a last row before
        // the first.
        if (page.empty()) {
            return;
        }
        const int first = rowCount({});
        beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
        rows_.insert(rows_.end(), page.begin(), page.end());
        endInsertRows();
    }

    void Toggle(int row) {
        // The dialog passes -1 when the list has no current row.
        if (row < 0 || row >= rowCount({})) {
            return;
        }
        const Row& r = rows_[static_cast<std::size_t>(row)];
        Choice& choice = choices_[r.batch];
        // insert reports false when the number was already there, and then it is taken out. In a
        // batch marked whole the set holds the exceptions, so adding a number there unmarks the
        // card.
        if (!choice.toggled.insert(r.card.controle).second) {
            choice.toggled.erase(r.card.controle);
        }
        ChosenChanged(row, row);
    }

    // Every card of the row's batch marked, or, when all were, none.
    void MarkBatch(int row) {
        if (row < 0 || row >= rowCount({})) {
            return;
        }
        const std::size_t batch = rows_[static_cast<std::size_t>(row)].batch;
        Choice& choice = choices_[batch];
        // A whole mark with exceptions doesn't count as complete: in a batch marked whole with two
        // cards unmarked by hand, this marks the two again, and only the next call clears the
        // batch.
        const bool everyOne = choice.all && choice.toggled.empty();
        choice.all = !everyOne;
        choice.toggled.clear();
        // fetchMore appends batch after batch, so the rows of one batch are neighbours and walking
        // both ways from this row finds those read so far. Rows read later need no notice, as
        // IsChosen looks their mark up by batch.
        int first = row, last = row;
        while (first > 0 && rows_[static_cast<std::size_t>(first - 1)].batch == batch) {
            --first;
        }
        while (last + 1 < rowCount({}) &&
               rows_[static_cast<std::size_t>(last + 1)].batch == batch) {
            ++last;
        }
        ChosenChanged(first, last);
    }

    // Counts from the batch totals, not from the rows, so cards not yet read are included: a batch
    // of 1000 marked whole with 3 exceptions gives 997.
    std::int64_t ChosenCount() const {
        std::int64_t count = 0;
        for (const auto& [batch, choice] : choices_) {
            const auto toggled = static_cast<std::int64_t>(choice.toggled.size());
            count += choice.all ? batches_[batch].cards - toggled : toggled;
        }
        return count;
    }

    std::vector<data::BringBackChoice> Chosen() const {
        std::vector<data::BringBackChoice> chosen;
        for (const auto& [batch, choice] : choices_) {
            // Marking a card and unmarking it again leaves an empty entry in choices_, which
            // stands for nothing chosen.
            if (!choice.all && choice.toggled.empty()) {
                continue;
            }
            // The numbers keep the sense they have in Choice: exceptions when all is set, the
            // picked cards otherwise. This lets a huge batch travel as one short entry.
            chosen.push_back({batches_[batch].lote,
                              batches_[batch].excluidaEm,
                              choice.all,
                              {choice.toggled.begin(), choice.toggled.end()}});
        }
        return chosen;
    }

  private:
    struct Row {
        std::size_t batch;  // into batches_
        data::DeletedCard card;
    };
    // A batch's marks: every card but `toggled` (all), or only `toggled`.
    struct Choice {
        bool all = false;
        std::set<std::int64_t> toggled;
    };

    bool IsChosen(const Row& row) const {
        // find rather than [], because the method is const and a batch nobody touched has no
        // entry.
        const auto it = choices_.find(row.batch);
        if (it == choices_.end()) {
            return false;
        }
        // A card is marked when exactly one of the two holds: the batch is marked whole, or the
        // card is in toggled. Whole and toggled gives unmarked.
        return it->second.all != (it->second.toggled.count(row.card.controle) > 0);
    }

    // Besides repainting the boxes, this signal is what makes the dialog refresh its count, so a
    // change of choices_ outside Reload has to end here.
    void ChosenChanged(int first, int last) {
        emit dataChanged(index(first, Numero), index(last, Numero), {Qt::CheckStateRole});
    }

    std::function<data::CardStore&()> cards_;
    std::chrono::local_seconds now_;
    int days_;
    std::function<void(const std::exception&)> failed_;
    // Must not be reordered or shortened between reloads, since rows_ and choices_ hold indexes
    // into it.
    std::vector<data::DeletedBatch> batches_;
    std::vector<Row> rows_;
    std::size_t nextBatch_ = 0;  // where the next page begins: this batch,
    std::int64_t after_ = 0;     // after this card number
    std::map<std::size_t, Choice> choices_;
    bool readFailed_ = false;
};

TfrmExcluidos::TfrmExcluidos(
    std::function<data::CardStore&()> cards, std::chrono::local_seconds now, int days,
    std::function<bool(const std::vector<data::BringBackChoice>&)> bringBack,
    std::function<void(const std::exception&)> failed, QWidget* parent)
    : QDialog(parent), bringBack_(std::move(bringBack)) {
    setObjectName(QStringLiteral("frmExcluidos"));
    setWindowTitle(QStringLiteral("Cartões excluídos"));
    setFont(looks::pixelFont(kSans, 11));
    resize(660, 380);

    auto* intro = new QLabel(
        QStringLiteral("Cartões excluídos ou zerados nos últimos %1 dias, do mais recente ao mais "
                       "antigo. Marque com a barra de espaço ou Enter os que devem voltar e "
                       "clique em Restaurar.")
            .arg(days),
        this);
    intro->setObjectName(QStringLiteral("lblExcluidos"));
    intro->setWordWrap(true);
    looks::setLook(intro, kSans, 11, looks::Bold, colors::Navy);

    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("grdExcluidos"));
    model_ = new DeletedCardsModel(std::move(cards), now, days, std::move(failed), this);
    list_->setModel(model_);
    looks::setLook(list_, kSans, 11, looks::Bold, colors::Blue);
    list_->horizontalHeader()->setFont(list_->font());
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(18);
    list_->horizontalHeader()->setStretchLastSection(true);
    // Widths of the first four columns; the last, the reason, stretches over what is left.
    const int widths[] = {60, 200, 100, 110};
    for (int c = 0; c < 4; ++c) {
        list_->setColumnWidth(c, widths[c]);
    }
    // The filter sees the list's keys before the list does, so marking works whichever column is
    // current.
    list_->installEventFilter(this);
    // Gives the keys and the batch button a row to act on from the start.
    if (model_->rowCount({}) > 0) {
        list_->setCurrentIndex(model_->index(0, 0));
    }

    chosen_ = new QLabel(this);
    chosen_->setObjectName(QStringLiteral("lblMarcados"));
    looks::setLook(chosen_, kSans, 11, looks::Bold, colors::Maroon);

    batch_ = new QPushButton(QStringLiteral("Marcar o &lote"), this);
    batch_->setObjectName(QStringLiteral("btnLote"));
    batch_->setToolTip(QStringLiteral("Marca todos os cartões excluídos junto com o atual"));
    restore_ = new QPushButton(QStringLiteral("&Restaurar"), this);
    restore_->setObjectName(QStringLiteral("btnRestaurar"));
    restore_->setToolTip(QStringLiteral("Traz de volta os cartões marcados"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("btnFechar"));
    for (QPushButton* b : {batch_, restore_, close}) {
        looks::setLook(b, kGaramond, 13, looks::Plain, colors::Maroon);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
    }
    connect(batch_, &QPushButton::clicked, this, &TfrmExcluidos::markBatch);
    connect(restore_, &QPushButton::clicked, this, &TfrmExcluidos::restore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(model_, &QAbstractItemModel::dataChanged, this, &TfrmExcluidos::showChosen);
    connect(model_, &QAbstractItemModel::modelReset, this, &TfrmExcluidos::showChosen);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chosen_, 1);
    buttons->addWidget(batch_);
    buttons->addWidget(restore_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    // The model did its first read before the connections above were made, so the label and
    // buttons are set here once by hand.
    showChosen();
    list_->setFocus();
}

TfrmExcluidos::~TfrmExcluidos() = default;

// Also false when the batch list couldn't be read; ReadFailed tells that case from a store with
// nothing deleted.
bool TfrmExcluidos::HasCards() const {
    return !model_->Empty();
}

bool TfrmExcluidos::ReadFailed() const {
    return model_->ReadFailed();
}

std::vector<data::BringBackChoice> TfrmExcluidos::Chosen() const {
    return model_->Chosen();
}

// Space and Enter on the list mark or unmark the current card; Enter never reaches a button.
bool TfrmExcluidos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        // The Enter of the numeric keypad carries KeypadModifier, so that one is masked out. With
        // Shift, Ctrl or Alt the key goes on to the list.
        if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            toggleCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmExcluidos::toggleCurrent() {
    model_->Toggle(list_->currentIndex().row());
}

void TfrmExcluidos::markBatch() {
    model_->MarkBatch(list_->currentIndex().row());
    list_->setFocus();
}

void TfrmExcluidos::restore() {
    const std::vector<data::BringBackChoice> chosen = model_->Chosen();
    if (chosen.empty()) {
        return;
    }
    // True closes the dialog as accepted. Otherwise the batches are read again, since the ones
    // listed may no longer match the store, and the operator marks anew.
    if (bringBack_(chosen)) {
        accept();
        return;
    }
    reload();
}

void TfrmExcluidos::reload() {
    model_->Reload();
    if (model_->rowCount({}) > 0) {
        list_->setCurrentIndex(model_->index(0, 0));
    }
    list_->setFocus();
}

void TfrmExcluidos::showChosen() {
    const std::int64_t count = model_->ChosenCount();
    chosen_->setText(count == 0   ? QStringLiteral("Nenhum cartão marcado.")
                     : count == 1 ? QStringLiteral("1 cartão marcado.")
                                  : QStringLiteral("%1 cartões marcados.").arg(count));
    // Nothing marked leaves nothing to bring back; restore() checks the same for itself.
    restore_->setEnabled(count > 0);
    batch_->setEnabled(model_->rowCount({}) > 0);
}
