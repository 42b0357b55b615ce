// Evaluates a code requirement against what a signature shows: identifier,
// cdhashes, the certificate chain (leaf first, anchor last), Info.plist,
// entitlements, platform and notarization. "anchor apple" and "anchor apple
// generic" hold when the chain is trusted and ends in a certificate of the
// emulated Mac's system roots, which stand for the platform's own roots here.
// Operations with nothing to judge them by here (certificate policies, dates
// of certificate fields, named code) are not satisfied.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/security/Certificate.h"
#include "platform/security/Requirement.h"

#include <QByteArray>
#include <QList>

namespace kx::codesign {

struct RequirementContext {
    QByteArray identifier;
    QList<QByteArray> cdhashes;                  // truncated or full; compared on the shorter length
    QList<security::Certificate> chain;          // leaf first
    bool chainTrusted = false;
    bool systemAnchor = false;
    ns::Ref<ns::Dictionary> infoPlist;
    ns::Ref<ns::Dictionary> entitlements;
    std::uint8_t platform = 0;
    bool notarized = false;
};

bool evaluateRequirement(const RequirementExpression& expression, const RequirementContext& context);

// The parts of a context an expression reads beside its identifier, cdhashes
// and platform: a check gathers the dearer ones only when they are read.
struct RequirementNeeds {
    bool chain = false;
    bool infoPlist = false;
    bool entitlements = false;
    bool notarized = false;
};

RequirementNeeds requirementNeeds(const RequirementExpression& expression);

// "host", "guest", "designated", "library", "plugin", or "type N".
QString requirementTypeName(std::uint32_t type);

// A subject or issuer field of a certificate by the requirement's name
// ("subject.CN", "subject.OU", "issuer.O", …); nullopt when absent.
std::optional<QString> certificateField(const security::Certificate& certificate, const QByteArray& field);

} // namespace kx::codesign
