// Where a part of the document window reads the document it works on: the
// document the window has bound now (none before one is bound, and another
// after the window is handed a new one), asked at each use rather than kept.
#pragma once

#include <functional>
#include <memory>

class kestrixDocument;

using documentSource = std::function<std::shared_ptr<kestrixDocument>()>;
