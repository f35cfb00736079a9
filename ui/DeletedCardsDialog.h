#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <vector>

#include "data/cards/DeletedCards.h"

class QLabel;
class QPushButton;
class QTableView;
class DeletedCardsModel;

namespace data {
class CardStore;
}

// "Cartões excluídos": the deleted cards still kept, one row each (number, name, month, when
// and why it was deleted), newest deletion first, read a page at a time as the list is
// scrolled, however many there are. The operator marks the cards to bring back with the space
// bar or Enter (or a click on the box of the number), or every card deleted together with the
// current one ("Marcar o lote", Alt+L), and brings them back with "Restaurar" (Alt+R); Esc or
// "Fechar" closes it. Bringing back is the window's: `bringBack` gets the marked cards and
// returns whether they went (the dialog then closes; else it stays, its list read again).
class TfrmExcluidos : public QDialog {
    Q_OBJECT
  public:
    // `cards` gives the store each time it is needed (the window's, which may be made again);
    // failures reading it go to `failed`, on the window's thread.
    TfrmExcluidos(std::function<data::CardStore&()> cards, std::chrono::local_seconds now, int days,
                  std::function<bool(const std::vector<data::BringBackChoice>&)> bringBack,
                  std::function<void(const std::exception&)> failed, QWidget* parent);
    ~TfrmExcluidos() override;

    // Whether any deleted card is kept; the list is read when the dialog is made. Whether that
    // read failed (and was told to `failed`).
    bool HasCards() const;
    bool ReadFailed() const;
    // The cards marked, as bringing back takes them.
    std::vector<data::BringBackChoice> Chosen() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void toggleCurrent();
    void markBatch();
    void restore();
    void reload();
    void showChosen();

    DeletedCardsModel* model_;
    QTableView* list_;
    QLabel* chosen_;
    QPushButton* batch_;
    QPushButton* restore_;
    std::function<bool(const std::vector<data::BringBackChoice>&)> bringBack_;
};
