// The value of -r (sign) and -R (verify): "=" followed by requirement text, or
// the path of a file that holds the text or the compiled form (a requirement
// set 0xFADE0C01 or one requirement 0xFADE0C00). Errors are one line of text.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Requirement.h"
#include "platform/security/RequirementSet.h"

#include <QString>

namespace kx::tools::codesign {

// -R: one requirement.
Expected<kx::codesign::Requirement> requirementArgument(const QString& value);
// -r: a set; a lone requirement is the designated one.
Expected<kx::codesign::RequirementSet> requirementSetArgument(const QString& value);

} // namespace kx::tools::codesign
