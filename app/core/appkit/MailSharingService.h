// The "Mail" sharing service of this machine: the desktop's mail composer,
// started through xdg-email with the service's subject and the items as
// attachments. It is offered only when xdg-email is found; items other than
// files fail without running it, and the tool's exit status decides between
// shared and failed.
#pragma once

namespace kx::appkit {

// Registers "Mail" and the composer "com.apple.share.Mail.compose"
// (recipients, text items as the body) when xdg-email resolves; true when it did.
bool registerMailSharingService();

} // namespace kx::appkit
