// Brandes' searches of the graph metrics, built to WebAssembly for the
// metrics workers (scripts/gen-graph-metrics). The interface's TypeScript
// searches are the same steps in the same order, so both give the same
// doubles to the last bit.
#pragma once

#include <cstdint>

namespace kestrium::graph {

/** The searched rows: nodes 0..n-1 without their single-link numbers, which `leaves` counts. */
struct SearchRows {
  const std::int32_t* start;  // n + 1 entries
  const std::int32_t* list;
  std::int32_t n;
  const std::int32_t* sources;
  const double* times;  // the searches each source stands for
  const std::int32_t* leaves;
};

/** Scratch of the searches over n nodes and `entries` row entries, made once and reused. */
struct SearchSpace {
  std::int32_t* dist;
  double* paths;
  double* share;
  std::int32_t* order;
  std::int32_t* step_to;
  std::int32_t* step_end;
};

/**
 * The searches from sources[from] to sources[to - 1]: each dependency, times
 * its source's count, added to `betweenness` (n entries) in source order, and
 * each source's closeness written to closeness[k - from]. `space` must come
 * with every dist entry -1 and every paths entry 0, and is left so.
 */
void brandes_searches(const SearchRows& rows, SearchSpace& space, std::int32_t from, std::int32_t to,
                      double* betweenness, double* closeness);

}  // namespace kestrium::graph
