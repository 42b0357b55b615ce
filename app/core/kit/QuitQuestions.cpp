#include "app/core/kit/QuitQuestions.h"

#include <QList>

namespace shell {

namespace {

// The windows' questions while they live, in the order they were made.
QList<const QuitQuestions*>& live()
{
    static QList<const QuitQuestions*> questions;
    return questions;
}

} // namespace

QuitQuestions::QuitQuestions(const kx::ui::Window& window, std::function<bool()> wouldAsk)
    : m_window(&window), m_wouldAsk(std::move(wouldAsk))
{
    live().append(this);
}

QuitQuestions::~QuitQuestions()
{
    live().removeOne(this);
}

const QuitQuestions* QuitQuestions::of(const kx::ui::Window& window)
{
    for (const QuitQuestions* questions : live())
        if (questions->m_window == &window)
            return questions;
    return nullptr;
}

} // namespace shell
