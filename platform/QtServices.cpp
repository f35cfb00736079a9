#include "platform/QtServices.h"

#include <sys/statvfs.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

namespace platform {

void DesktopShell::Open(const QUrl& url, QObject* context,
                        std::function<void(bool opened)> opened) {
    // Tells the answer once, to a context still there.
    struct Answer {
        QPointer<QObject> context;
        std::function<void(bool)> opened;
        bool told = false;
        void Tell(bool yes) {
            if (!std::exchange(told, true) && opened && context) {
                opened(yes);
            }
        }
    };
    const auto answer = std::make_shared<Answer>(Answer{context, std::move(opened)});
    if (!url.isLocalFile()) {
        answer->Tell(QDesktopServices::openUrl(url));
        return;
    }
    // QDesktopServices reports success as soon as xdg-open has started, even when it then finds
    // no program for the file; so xdg-open is started here and its end is watched.
    const QString file = url.toLocalFile();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!QFileInfo::exists(file) || opener.isEmpty()) {
        answer->Tell(false);
        return;
    }
    // Without a parent, and never deleted while it runs: the program may close while the
    // viewer is open, and neither xdg-open nor the viewer is killed then. It shares no pipe
    // with the program either.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({file});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         answer->Tell(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             answer->Tell(false);
                             process->deleteLater();
                         }
                     });
    QTimer::singleShot(grace_, process, [answer] { answer->Tell(true); });
    process->start();
}

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

std::optional<std::uint32_t> StatvfsVolumes::SerialNumber(const std::string& root) {
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(info.f_fsid & 0xFFFFFFFFu);
}

}  // namespace platform
