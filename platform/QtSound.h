#pragma once

#include <QObject>

#include "platform/Services.h"

namespace platform {

// Plays WAV files through Qt Multimedia, each in its own sound effect that deletes itself when
// it has played, so the caller never waits.
class QtSound : public QObject, public Sound {
    Q_OBJECT
  public:
    explicit QtSound(QObject* parent = nullptr) : QObject(parent) {}
    void Play(const QString& fileName) override;
};

}  // namespace platform
