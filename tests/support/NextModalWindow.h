#pragma once
// Hands the first modal window of type `Window` that comes up to `use`, looking every `interval`
// ms for at most `limit` ms (after which `use` is not called), so that a test waiting for a window
// it opens can never hang. Call it before running what opens the window.

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>
#include <memory>

template <class Window>
void OnNextModalWindow(QObject* context, std::function<void(Window*)> use, int interval = 20, int limit = 5000)
{
    auto* poll = new QTimer(context);
    auto deadline = std::make_shared<QDeadlineTimer>(limit);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, use = std::move(use)] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window && !deadline->hasExpired()) return;
        poll->stop();
        poll->deleteLater();
        if (window) use(window);
    });
    poll->start(interval);
}
