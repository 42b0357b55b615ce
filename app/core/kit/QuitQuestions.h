// What a window's close at quit may ask besides its unsaved changes (work
// under way, a document the user never kept). A quit that a signal asks for
// while an alert is open runs over the alert only when no open window would
// ask anything; otherwise it waits for the alert to go.
//
// A window that may ask holds one of these as a part of its own, for as long
// as it lives; the quit sequence finds it by the window. Main thread only.
#pragma once

#include <functional>

namespace kx::ui {
class Window;
}

namespace shell {

class QuitQuestions {
public:
    // Answers for `window` from now until it goes: `wouldAsk` says whether
    // that window's part of a quit would put a question now.
    QuitQuestions(const kx::ui::Window& window, std::function<bool()> wouldAsk);
    ~QuitQuestions();
    QuitQuestions(const QuitQuestions&) = delete;
    QuitQuestions& operator=(const QuitQuestions&) = delete;

    bool quitWouldAsk() const { return m_wouldAsk && m_wouldAsk(); }

    // The questions that answer for `window`; none for a window that asks nothing.
    static const QuitQuestions* of(const kx::ui::Window& window);

private:
    const kx::ui::Window* m_window;
    std::function<bool()> m_wouldAsk;
};

} // namespace shell
