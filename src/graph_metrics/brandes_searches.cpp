/*
 * Counts shortest paths outward from each source, then credits the nodes on them while walking
 * back from the farthest. The forward walk fills dist, paths and order, and logs in step_to the
 * nodes one step beyond each visited one. The backward walk reads those logs, adds to betweenness
 * and resets dist and paths for the next source.
 */
#include "graph_metrics/brandes_searches.h"

namespace kestrium::graph {

void brandes_searches(const SearchRows& rows, SearchSpace& space, std::int32_t from, std::int32_t to,
                      double* betweenness, double* closeness) {
  const std::int32_t* const start = rows.start;
  const std::int32_t* const list = rows.list;
  const std::int32_t* const leaves = rows.leaves;
  std::int32_t* const dist = space.dist;
  double* const paths = space.paths;
  double* const share = space.share;
  std::int32_t* const order = space.order;
  std::int32_t* const step_to = space.step_to;
  std::int32_t* const step_end = space.step_end;

  for (std::int32_t k = from; k < to; k++) {
    const std::int32_t s = rows.sources[k];
    const double times = rows.times[k];
    dist[s] = 0;
    paths[s] = 1;
    order[0] = s;
    std::int32_t head = 0;
    std::int32_t tail = 1;
    std::int32_t steps = 0;
    // The source's single-link numbers are one step away; every other
    // node's are one step beyond it. Whole numbers, exact in a double.
    double reached = leaves[s];
    double distance_sum = leaves[s];
    while (head < tail) {
      const std::int32_t v = order[head];
      const std::int32_t next = dist[v] + 1;
      const double pv = paths[v];
      for (std::int32_t j = start[v], end = start[v + 1]; j < end; j++) {
        const std::int32_t w = list[j];
        const std::int32_t dw = dist[w];
        if (dw < 0) {
          dist[w] = next;
          const double lw = leaves[w];
          reached += 1 + lw;
          // w and its leaves count together: at distance 3 with 2 leaves, w adds 3 + 2 * 4 = 11.
          distance_sum += next + lw * (next + 1);
          order[tail++] = w;
          paths[w] = pv;
          step_to[steps++] = w;
        } else if (dw == next) {
          paths[w] += pv;
          step_to[steps++] = w;
        }
      }
      // The steps of v lie side by side in step_to, so two neighbouring entries of step_end bound
      // them.
      step_end[head++] = steps;
    }
    closeness[k - from] = reached > 0 && distance_sum > 0 ? reached / distance_sum : 0;
    // Farthest first, since v needs the finished shares of the nodes beyond it; the source at
    // index 0 is left out.
    for (std::int32_t i = tail - 1; i >= 1; i--) {
      const std::int32_t v = order[i];
      double sum = 0;
      for (std::int32_t j = step_end[i - 1], end = step_end[i]; j < end; j++) sum += share[step_to[j]];
      const double pv = paths[v];
      // Each single-link number of v ends one shortest path through v.
      const double dependency = pv * sum + leaves[v];
      betweenness[v] += times == 1 ? dependency : times * dependency;
      share[v] = (1 + dependency) / pv;
      dist[v] = -1;
      paths[v] = 0;
    }
    dist[s] = -1;
    paths[s] = 0;
    // Each leaf of s reaches the others through s: 2 leaves and 5 reached add 2 * 4 = 8.
    if (leaves[s] > 0) betweenness[s] += leaves[s] * (reached - 1);
  }
}

}  // namespace kestrium::graph
