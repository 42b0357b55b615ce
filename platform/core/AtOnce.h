// Work on many independent items spread over the cores: work(i) runs for
// every i in [0, count) on up to `most` threads, the calling thread among
// them, items claimed in order; it returns when every item has ended. Plain
// threads rather than the shared pool, so the work may itself wait on the
// pool or spread its own items this way.
#pragma once

#include <QtGlobal>

#include <functional>

namespace kx {

void forEachAtOnce(qsizetype count, const std::function<void(qsizetype)>& work, unsigned most = 8);

} // namespace kx
