// A window whose close at quit may ask something besides its unsaved changes
// (work under way, a document the user never kept). A quit that a signal asks
// for while an alert is open runs over the alert only when no open window
// would ask anything; otherwise it waits for the alert to go. Main thread only.
#pragma once

namespace shell {

class QuitQuestions {
public:
    virtual ~QuitQuestions() = default;
    // True when this window's part of a quit would put a question now.
    virtual bool quitWouldAsk() const = 0;
};

} // namespace shell
