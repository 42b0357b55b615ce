// What the Process pull-down offers at a press, worked out from the document,
// its source application, the channel, the busy state and the Option key: the
// captions and tags of the Wrap and Pack rows and which rows can be chosen.
// The window applies it to the native items; the rows' tags are all that the
// choice reads afterwards.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

struct processMenuInput {
    bool hasSource = false;
    bool sourceSigned = false;
    std::uint64_t channel = 0;
    std::uint64_t autoSubmit = 0;
    std::uint64_t hardenRuntime = 0;
    bool autoPackDisabled = false;
    bool option = false;
    bool busy = false;
    bool hasWrappedApplication = false;
};

struct processMenuState {
    // Row 5: unchanged (none) without a source application.
    std::optional<QString> wrapCaption;
    std::optional<QString> wrapTag;
    // Row 6: the caption always, the tag only when the row is offered.
    QString packCaption;
    std::optional<QString> packTag;
    // Rows 1 to 7 are recomputed; row 0 (the face) and row 8 (the log) are
    // left as they are, so the log stays offered.
    std::array<bool, 9> enabled{};
};

namespace processMenu {

// The rows of the pull-down.
enum row : int { face = 0, choose = 2, check = 4, wrap = 5, pack = 6, log = 8, rowCount = 9 };

processMenuState compute(const processMenuInput& in);

} // namespace processMenu
