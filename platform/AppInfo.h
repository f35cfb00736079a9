#pragma once

#include <QString>

namespace platform {

// The application title: the task-bar caption and the title of the plain message boxes.
inline const QString kApplicationTitle = QStringLiteral("Sistema Dalvek");

}  // namespace platform
