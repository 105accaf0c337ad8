// The searches' interface to the metrics workers when built to WebAssembly:
// the page places the rows in this module's memory (gm_alloc) and asks for
// one block of sources at a time; plain integers and addresses across.
#include <cstdlib>
#include <cstring>

#include "graph_metrics/brandes_searches.h"

using kestrium::graph::SearchRows;
using kestrium::graph::SearchSpace;

namespace {
SearchSpace g_space{};
std::int32_t g_nodes = -1;
std::int32_t g_entries = -1;

void release() {
  std::free(g_space.dist);
  std::free(g_space.paths);
  std::free(g_space.share);
  std::free(g_space.order);
  std::free(g_space.step_to);
  std::free(g_space.step_end);
  g_space = SearchSpace{};
  g_nodes = g_entries = -1;
}

/** Scratch for n nodes and `entries` row entries, in the state the searches expect. */
bool space_for(std::int32_t n, std::int32_t entries) {
  if (n == g_nodes && entries == g_entries) return true;
  release();
  const std::size_t nodes = static_cast<std::size_t>(n) + 1;
  g_space.dist = static_cast<std::int32_t*>(std::malloc(nodes * sizeof(std::int32_t)));
  g_space.paths = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  g_space.share = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  g_space.order = static_cast<std::int32_t*>(std::malloc(nodes * sizeof(std::int32_t)));
  g_space.step_to = static_cast<std::int32_t*>(std::malloc((static_cast<std::size_t>(entries) + 1) * sizeof(std::int32_t)));
  g_space.step_end = static_cast<std::int32_t*>(std::malloc(nodes * sizeof(std::int32_t)));
  if (!g_space.dist || !g_space.paths || !g_space.share || !g_space.order || !g_space.step_to || !g_space.step_end) {
    release();
    return false;
  }
  std::memset(g_space.dist, 0xff, nodes * sizeof(std::int32_t));
  g_nodes = n;
  g_entries = entries;
  return true;
}
}  // namespace

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

EXPORT(gm_alloc) void* gm_alloc(std::uint32_t size) { return std::malloc(size ? size : 1); }
EXPORT(gm_free) void gm_free(void* p) { std::free(p); }

/** 0 when the block was searched; 1 when the scratch could not be made. */
EXPORT(gm_searches)
int gm_searches(const std::int32_t* start, const std::int32_t* list, std::int32_t n, const std::int32_t* sources,
                const double* times, const std::int32_t* leaves, std::int32_t from, std::int32_t to, double* betweenness,
                double* closeness) {
  if (!space_for(n, start[n])) return 1;
  const SearchRows rows{start, list, n, sources, times, leaves};
  kestrium::graph::brandes_searches(rows, g_space, from, to, betweenness, closeness);
  return 0;
}
