// The About page and the help file.
#include "ui/AboutPage.h"

#include <QKeyEvent>
#include <QStatusTipEvent>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "Settings.h"
#include "app/Uprincipal.h"
#include "ui_Uprincipal.h"

QString IntToHexTexto(std::uint32_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    while (n >= 16) {
        text += digits[n % 16];
        n /= 16;
    }
    text += digits[n];
    std::reverse(text.begin(), text.end());
    return QString::fromLatin1(text.c_str());
}

QString SerieHD(platform::Volumes& volumes, const std::string& root) {
    return IntToHexTexto(volumes.SerialNumber(root).value_or(0));
}

void Tfrmprincipal::tbssobreShow() {
    const std::filesystem::path folder = std::filesystem::current_path();
    ui->Label32->setText(SerieHD(platform_.volumes, "/"));
    ui->Label31->setText(QString::fromStdString(folder.string()));
    applyTopButtons(true, true, false);
}

bool Tfrmprincipal::Memo1KeyPress(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        return false;  // moving on stays possible
    }
    // Every character typed is dropped, so the text never changes.
    return !key->text().isEmpty() || key->key() == Qt::Key_Backspace ||
           key->key() == Qt::Key_Delete;
}

void Tfrmprincipal::LabelMouseMove(QLabel* label, const QString& hint) {
    if (label->toolTip() != hint) {
        label->setToolTip(hint);
        label->setStatusTip(hint);
    }
    QStatusTipEvent tip(hint);
    QCoreApplication::sendEvent(label, &tip);
}

void Tfrmprincipal::Label25Click() {
    platform_.shell.Open(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(settings::EmailContato)));
}

void Tfrmprincipal::BitBtn1Click() {
    if (!platform_.shell.Open(QUrl::fromLocalFile(QString::fromUtf8(settings::HelpFile)))) {
        platform_.dialogs.ShowError(QStringLiteral("Não foi possível localizar o arquivo Leia-me.txt"));
    }
}
