#include "ui/HelpViewer.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent), text_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("frmAjuda"));
    setWindowTitle(QStringLiteral("Ajuda do Sistema Dalvek - Leia-me.txt"));
    setAttribute(Qt::WA_DeleteOnClose);

    text_->setObjectName(QStringLiteral("memoAjuda"));
    text_->setReadOnly(true);
    // Read-only, but the caret still moves, so the keys scroll and select as in any text.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The guide is laid out in columns of a fixed-width font.
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnFecharAjuda"));
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);

    // Wide enough for the guide's lines, and tall enough for a good part of it.
    const QFontMetrics metrics(text_->font());
    resize(metrics.horizontalAdvance(QLatin1Char('0')) * 90, metrics.lineSpacing() * 34);
}

HelpViewer* HelpViewer::Show(QWidget* parent, const QString& text) {
    HelpViewer* viewer = parent->findChild<HelpViewer*>(QString(), Qt::FindDirectChildrenOnly);
    if (viewer == nullptr) {
        viewer = new HelpViewer(parent);
    }
    viewer->text_->setPlainText(text);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    viewer->text_->setFocus(Qt::OtherFocusReason);
    return viewer;
}
