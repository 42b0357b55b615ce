// The help tag of a field that accepts dynamic text ("$(bundleName)" and the
// other tokens): a heading, the list of tokens with a sample of each, an
// empty line, and the field's text as the document's token replacer fills
// it in. Pages rebuild it each time the pointer enters the field, so it
// shows the text as it stands.
#pragma once

#include <QString>

class kestrixDocument;

namespace dynamicTextTooltip {

// The token list: eleven lines joined by line feeds, the last one ending in
// a tab (473 characters).
const QString& tokenList();

// The whole help tag for `text`; the lines are joined by line feeds.
QString forText(const QString& text, kestrixDocument& document);

} // namespace dynamicTextTooltip
