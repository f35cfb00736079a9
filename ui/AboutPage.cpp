// The About page and the help file.
#include "ui/AboutPage.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/Settings.h"
#include "ui/HelpViewer.h"
#include "ui/Uprincipal.h"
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

std::filesystem::path helpFilePath(const std::filesystem::path& fixed,
                                   const std::filesystem::path& programFolder) {
    std::error_code ec;
    if (std::filesystem::exists(fixed, ec)) {
        return fixed;
    }
    const std::filesystem::path beside = programFolder / fixed.filename();
    return std::filesystem::exists(beside, ec) ? beside : fixed;
}

void Tfrmprincipal::tbssobreShow() {
    const std::filesystem::path folder = std::filesystem::current_path();
    ui->Label32->setText(SerieHD(platform_.volumes, "/"));
    ui->Label31->setText(QString::fromStdString(folder.string()));
    if (!ui->Label31->toolTip().isEmpty()) {  // its hint taken: the tooltip shows the new folder
        ui->Label31->setToolTip(labelToolTip(ui->Label31, ui->Label31->statusTip()));
    }
    applyTopButtons(true, true, false);
}

bool Tfrmprincipal::Memo1KeyPress(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The memo is there to be read: the caret moves, selects and copies, and Tab moves on.
    // Every other key is dropped, whatever it would do (type, delete, cut, paste, undo), so
    // the text never changes.
    switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return false;
        default:
            return !key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::SelectAll);
    }
}

// Text that reaches the memo other than by a key press is dropped too: an input method's (an
// accented letter composed from a dead key) and the selection that the middle mouse button
// pastes on X11.
bool Tfrmprincipal::Memo1Input(QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        return true;
    }
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
}

// The working folder may be wider than its label, which shortens it: its tooltip shows it whole
// after the hint.
QString Tfrmprincipal::labelToolTip(const QLabel* label, const QString& hint) const {
    return label == ui->Label31 ? hint + QLatin1Char('\n') + label->text() : hint;
}

void Tfrmprincipal::LabelMouseMove(QLabel* label, const QString& hint) {
    const QString toolTip = labelToolTip(label, hint);
    if (label->toolTip() != toolTip) {
        label->setToolTip(toolTip);
        label->setStatusTip(hint);
    }
    QStatusTipEvent tip(hint);
    QCoreApplication::sendEvent(label, &tip);
}

void Tfrmprincipal::Label25Click() {
    platform_.shell.Open(
        QUrl(QStringLiteral("mailto:") + QString::fromUtf8(settings::EmailContato)), this);
}

namespace {

// The guide's text, or nothing when it cannot be read.
std::optional<QString> guideText(const QString& file) {
    constexpr qint64 kMaxSize = 4 << 20;  // far more than the guide
    QFile guide(file);
    if (!guide.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = guide.read(kMaxSize);
    if (guide.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

// The desktop is asked to open the guide, and answers later: where it cannot (no program for
// text files), the program shows the guide itself; only a guide that cannot be read is
// reported.
void Tfrmprincipal::BitBtn1Click() {
    const std::filesystem::path guide =
        helpFilePath(settings::HelpFile, QCoreApplication::applicationDirPath().toStdString());
    const QString file = QString::fromStdString(guide.string());
    platform_.shell.Open(QUrl::fromLocalFile(file), this, [this, file](bool opened) {
        if (opened) {
            return;
        }
        Guarded([this, file] {
            if (const std::optional<QString> text = guideText(file)) {
                HelpViewer::Show(this, *text);
            } else {
                platform_.dialogs.ShowError(
                    QStringLiteral("Não foi possível localizar o arquivo Leia-me.txt"));
            }
        });
    });
}

void Tfrmprincipal::setupAboutPage() {
    // The contact address, in the font the form gave it.
    ui->Label25->setText(QString::fromUtf8(settings::EmailContato));
    ui->Label25->adjustSize();

    // The text area is the memo's viewport, which has a cursor of its own.
    ui->Memo1->viewport()->setCursor(Qt::ForbiddenCursor);

    // The labels whose hint follows the mouse pointer, with no button pressed.
    const struct {
        QLabel* label;
        const char* hint;
    } hints[] = {
        {ui->Label24, "Esta é a versão de construção do sistema"},
        {ui->Label16, "Esta é a versão de uso do sistema."},
        {ui->Label31, "Este é o diretório de uso do sistema."},
        {ui->Label32, "Este é o número de sério do seu HD."},
        {ui->Label26, "Este sistema foi desenvolvido por Tavelo."},
        {ui->Label25, "Este é o E-Mail de contato do programador."},
    };
    for (const auto& [label, text] : hints) {
        label->setMouseTracking(true);
        filter(label, {QEvent::MouseMove},
               [this, label = label, hint = QString::fromUtf8(text)](QEvent*) {
                   LabelMouseMove(label, hint);
                   return false;
               });
    }
    // The contact address opens as a mail link when clicked.
    filter(ui->Label25, {QEvent::MouseButtonRelease}, [this](QEvent* e) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton && ui->Label25->rect().contains(mouse->pos())) {
            Label25Click();
        }
        return false;
    });

    // The memo is only read: its text never changes, by key, paste, drop or composed character.
    ui->Memo1->setContextMenuPolicy(Qt::NoContextMenu);
    ui->Memo1->setAcceptDrops(false);
    for (QObject* memoPart : std::initializer_list<QObject*>{ui->Memo1, ui->Memo1->viewport()}) {
        filter(memoPart, {QEvent::KeyPress}, [this](QEvent* e) { return Memo1KeyPress(e); });
    }
    filter(ui->Memo1, {QEvent::InputMethod}, [this](QEvent* e) { return Memo1Input(e); });
    filter(ui->Memo1->viewport(), {QEvent::MouseButtonRelease},
           [this](QEvent* e) { return Memo1Input(e); });
}
