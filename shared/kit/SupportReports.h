// Lines that describe the program, the system and the hardware for a support
// request, and the mail to the vendor that carries them.
#pragma once

#include <QString>

namespace Tarnkit {

// "4.2.1 (117), 1h 30m, 52.4 MB, Dev.ID: Example (TEAM123456)" with "*X86*"
// after the memory under translation and "⚠️ Translocated" last when run
// from a translocated copy.
QString reportApplicationInfo();
// "macOS 14.5 (Build 23F79), 3 days, English".
QString reportOSInformation();
// "MacBook Pro (16-inch, 2019) i7 @ 2.6 Ghz, 17.18 GB".
QString reportHardwareInformation();

// Composes "mailto:<address>?subject=…&body=…" (subject and body
// percent-encoded) and opens it, or with the Option key down puts it on the
// clipboard instead. When no application opens mail links, a box says so and
// offers the address, or the whole message, to copy. "<appName>" in the
// subject becomes the program's name and a reference tag is appended. With `includeReports` the three lines go
// after the body (`reportsAfterBody`) or before it.
void createEmailToVendor(const QString& subject, const QString& body, const QString& address, bool includeReports,
                         bool reportsAfterBody);

// The parts of the mail, for callers and tests.
QString emailReferenceTag(quint64 ticks);
QString emailURL(const QString& subject, const QString& body, const QString& address, bool includeReports,
                 bool reportsAfterBody);

// Sixtieths of a second since the system started.
quint64 tickCount();

} // namespace Tarnkit
