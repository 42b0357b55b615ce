// The certificate row of the document header (a certificate's name and its
// status badge), as settings pages host it. The row's class lives with the
// header, which itself builds on the pages, so a page cannot make the row:
// the header's library fills this slot once at start-up (from the program's
// wiring list) and pages ask the slot. With the slot empty (a page built
// outside the program) a page simply has no such row.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class certificateProxy;

namespace kx::ui {
class Control;
}

namespace identityRowSlot {

// How a row starts.
struct Look {
    QString defaultLabel;   // shown while the row has no certificate
    bool showFullnames = false;
    bool shrinkStatus = true;
    bool selected = false;
    // The whole name comes before the badge's words (identitySelectorv13Row).
    bool nameFirst = false;
};

struct Maker {
    std::function<std::unique_ptr<kx::ui::Control>(const Look& look)> make;
    // Shows a certificate, or (nil) the default label and no status.
    std::function<void(kx::ui::Control& row, const std::shared_ptr<certificateProxy>& identity)> setIdentity;
    std::function<std::shared_ptr<certificateProxy>(const kx::ui::Control& row)> identity;
};

// Fills the slot; an empty maker empties it again (tests).
void install(Maker maker);
// Whether the slot is filled.
bool installed();
// A new row, or none while the slot is empty.
std::unique_ptr<kx::ui::Control> make(const Look& look);
// Nothing happens for a row the slot did not make.
void setIdentity(kx::ui::Control& row, const std::shared_ptr<certificateProxy>& identity);
std::shared_ptr<certificateProxy> identity(const kx::ui::Control& row);

} // namespace identityRowSlot
