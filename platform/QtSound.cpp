/*
 * Turns the name into an absolute path and starts a new effect for each call, so sounds can
 * overlap; a missing file or a failed load beeps instead.
 */
#include "platform/QtSound.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>

namespace platform {

void QtSound::Play(const QString& fileName) {
    const QString path = QDir::current().absoluteFilePath(fileName);
    if (!QFileInfo(path).isFile()) {
        QApplication::beep();
        return;
    }
    auto* effect = new QSoundEffect(this);
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        // The signal also fires when playing starts, hence this test.
        if (!effect->isPlaying()) {
            effect->deleteLater();
        }
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error) {
            QApplication::beep();
            effect->deleteLater();
        }
    });
    // Set after both connections, so that an error while loading reaches the handler.
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}

}  // namespace platform
