// The patterns of a code seal's rules: compiled once per thread, and for
// the shapes a seal's rules mostly have decided without the expression.
// Shared by the seal's reader, writer and rule matching.
#pragma once

#include "platform/security/CodeResources.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace kx::codesign::detail {

// What every path a pattern matches plainly holds, read from the pattern's
// text: "^Resources/.*\.lproj/" matches only paths that begin with
// "Resources/" and hold ".lproj/", "^(.*/)?\.DS_Store$" only paths that hold
// ".DS_Store". A seal's rules are mostly of these forms, and a path without
// what they need is passed over without running the expression, which
// costs far more. Only literal characters outside groups count, and not one
// a quantifier makes optional or repeats; a pattern with an alternative at
// the top level, a character class, an escape of a letter or digit, quoting
// or options needs nothing.
struct PlainParts {
    QString start;    // what a path begins with
    QString within;   // the longest run of text a path holds
};

// The shapes of pattern a seal's rules mostly have, which decide a path
// without the expression: "^.*" takes every path, "^Resources/" every path
// that begins so, "^(MacOS|Library/(Spotlight|LoginItems))/" every path
// that begins with one of the texts its groups spell out, "^Info\\.plist$"
// one path (and that path with a newline after it, as "$" also matches
// before a last newline), "^[^/]+$" a name with no folder. Anything else is
// left to the expression.
enum class Shape { Expression, Anything, Begins, Is, OneName };

struct ShapeOf {
    Shape shape = Shape::Expression;
    QStringList texts;   // for Begins and Is: any one of them
};

struct CompiledPattern {
    QRegularExpression expression;
    PlainParts plain;
    ShapeOf shape;

    // `wellFormed`: the path is valid UTF-16, without which the expression
    // takes nothing, so neither may a shape.
    bool matches(const QString& path, bool wellFormed) const
    {
        switch (wellFormed ? shape.shape : Shape::Expression) {
        case Shape::Anything: return true;
        case Shape::Begins:
            return std::any_of(shape.texts.cbegin(), shape.texts.cend(), [&](const QString& text) { return path.startsWith(text); });
        case Shape::Is:
            return std::any_of(shape.texts.cbegin(), shape.texts.cend(), [&](const QString& text) {
                return path.size() >= text.size() && path.size() <= text.size() + 1 && path.startsWith(text)
                       && (path.size() == text.size() || path.back() == u'\n');
            });
        case Shape::OneName: return !path.isEmpty() && !path.contains(QLatin1Char('/'));
        case Shape::Expression: break;
        }
        return path.startsWith(plain.start) && path.contains(plain.within) && expression.match(path).hasMatch();
    }
};

// The pattern compiled, from this thread's bounded cache.
const CompiledPattern& compiled(const QString& pattern);
const QRegularExpression& compiledPattern(const QString& pattern);
// The compiled patterns of a short rule list this thread met lately;
// nothing for an empty or a long one.
const std::vector<CompiledPattern>* compiledList(const QList<CodeResourceRule>& rules);

} // namespace kx::codesign::detail
