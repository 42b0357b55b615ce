// The system policy's assessment of one item, as spctl reports it: the
// verdict line after "<path>: ", the "source=" and "origin=" values, and the
// exit status (0 accepted, 3 rejected, 1 when the item cannot be read).
//
// Code is validated as the policy does (all architectures, nested code,
// strict). Accepted is a valid Developer ID signature (leaf with the
// Developer ID Application marker, chain to a system root) whose item carries
// a stapled ticket that records its cdhash. The "source" values for other
// signers are believed: everything that is not Developer ID counts as "no
// usable signature".
#pragma once

#include <QString>

namespace kx::tools {

enum class AssessmentType { Execute, Install, Open };

struct Assessment {
    QString verdict;     // "accepted", "rejected", "rejected (the code is valid but …)", or an error text
    QString source;      // empty: no source line
    QString origin;      // the signing certificate's common name; empty without one
    int exitCode = 3;
};

// `primarySignature`: --context context:primary-signature was given (disk images).
Assessment assess(const QString& path, AssessmentType type, bool primarySignature);

} // namespace kx::tools
