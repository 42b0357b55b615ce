// Waiting on the web engine in tests. Chromium runs on real time, so a wait
// is bounded and ends as soon as the page's own state says so.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace kxtest {

inline constexpr int kPatience = 30000;   // ms; Chromium's start alone takes 1–2 s

// True once `condition` holds, checked every 20 ms; false after kPatience.
inline bool waitFor(const std::function<bool()>& condition)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(kPatience, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace kxtest
