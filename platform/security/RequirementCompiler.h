// The requirement language compiled into the requirement model: what
// `codesign -R` checks and `-r` stores, and what the model's text form prints,
// so a requirement survives text → model → text unchanged.
//
// Grammar (keywords are case-sensitive; "and" binds tighter than "or", and
// both group to the right, as the compiled designated requirements do):
//   expr    := and ("or" expr)?
//   and     := unary ("and" and)?
//   unary   := ("!" | "not") unary | primary
//   primary := "(" expr ")" | "(" name ")" | "always" | "never"
//            | "identifier" ["="] string
//            | "anchor" "apple" ["generic" | name] | "anchor" "trusted"
//            | "anchor" cert-test | ("certificate" | "cert") index cert-test
//            | "info" "[" key "]" match | "entitlement" "[" key "]" match
//            | "cdhash" H"hex" | "platform" "=" number | "notarized" | "legacy"
//   cert-test := "trusted" | "=" H"hex" | "[" field "]" match
//   index   := "leaf" | "root" | "anchor" | integer
//   field   := subject.CN, issuer.O, … | field.OID | policy.OID | timestamp.OID
//   match   := (nothing) | "exists" | "absent" | ("=" | "~" | "<" | ">" | "<=" | ">=") value
//   value   := string | "timestamp" integer (a date, with field and timestamp ops)
// A string is quoted ("…" with \" and \\ escapes) or a bare word of letters,
// digits, ".", "_" and "-". With "=", a "*" at the start or end of the value
// (inside or outside the quotes) makes it an ends-with, begins-with or
// contains match. Comments /* … */ are skipped, except "/* exists */" and
// "/* absent */", which the text form prints for those matches.
//
// A requirement set is "type => expr" entries (host, guest, designated,
// library, plugin); a lone expression is taken as the designated requirement.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Requirement.h"
#include "platform/security/RequirementSet.h"

#include <QString>

namespace kx::codesign {

class RequirementCompiler {
public:
    // One requirement; the error names what was expected and where
    // ("expected a match value after "=" at offset 31").
    static Expected<Requirement> compile(const QString& text);
    static Expected<RequirementSet> compileSet(const QString& text);
};

} // namespace kx::codesign
