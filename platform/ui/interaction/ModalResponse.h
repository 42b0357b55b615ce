// The modal responses the interaction service answers with, by the native
// numbers: panels 1 OK and 0 Cancel; alerts 1000 for their first button, 1001
// for the second, 1002 for the third; -1001 when a sheet was abandoned.
#pragma once

namespace kx::ui {

struct ModalResponse {
    static constexpr int Cancel = 0;
    static constexpr int OK = 1;
    static constexpr int FirstButton = 1000;
    static constexpr int SecondButton = 1001;
    static constexpr int ThirdButton = 1002;
    // A sheet whose window went away before the user answered.
    static constexpr int Abort = -1001;
};

} // namespace kx::ui
