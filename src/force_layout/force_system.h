// One iteration of the link charts' force layout (ForceAtlas2's forces with a
// Barnes-Hut quadtree), built to WebAssembly for the layout worker
// (scripts/gen-force-layout). The interface's TypeScript `ForceSystem`
// (ui/graphs/forceAtlas2.ts) takes the same steps in the same order, so both
// move every node to the same doubles, to the last bit. The few functions
// whose last bit differs between engines and libraries (cosine, sine,
// logarithm, power) are the page's own, given in `MathFunctions`.
#pragma once

#include <cstdint>

namespace kestrium::layout {

struct ForceSettings {
  double scaling_ratio;
  double gravity;
  bool strong_gravity;
  double edge_weight_influence;
  bool lin_log;
  bool dissuade_hubs;
  bool barnes_hut;
  double theta;
  double tolerance;
};

struct MathFunctions {
  double (*cos)(double);
  double (*sin)(double);
  double (*log)(double);
  double (*pow)(double, double);
};

/** A Barnes-Hut cell; the four children of a cell are side by side. */
struct Cell {
  std::int32_t first_child;
  /** -1 empty, a node's index for a leaf of one node, -2 a deepest cell of several nodes. */
  std::int32_t body;
  double mass;
  /**
   * While the tree is built, the sums of mass times x and y; then the point
   * the cell acts from: its centre of mass once split, its node for a leaf of
   * one (a cell of several nodes on one spot keeps the sums).
   */
  double cx;
  double cy;
  double ox;
  double oy;
  double side;
};

/** The graph, its settings and the scratch of its iterations; every array is the system's own. */
struct ForceSystem {
  std::int32_t n = 0;
  std::int32_t links = 0;
  ForceSettings settings{};
  double speed = 0;
  double* x = nullptr;
  double* y = nullptr;
  double* mass = nullptr;
  std::int32_t* source = nullptr;
  std::int32_t* target = nullptr;
  double* weight = nullptr;
  double* fx = nullptr;
  double* fy = nullptr;
  double* px = nullptr;
  double* py = nullptr;
  Cell* cells = nullptr;
  std::int32_t cell_count = 0;
  std::int32_t cell_cap = 0;
  /** The cells' second buffer, for laying them out again in the walks' order. */
  Cell* spare = nullptr;
  std::int32_t spare_cap = 0;
  /** The leaf each node sits in, the nodes by leaf, and the order the nodes are worked in. */
  std::int32_t* leaf_of = nullptr;
  std::int32_t* by_cell = nullptr;
  std::int32_t* order = nullptr;
  std::int32_t* start = nullptr;
  std::int32_t start_cap = 0;
  std::int32_t* stack = nullptr;
  std::int32_t stack_cap = 0;
};

/** A system of n nodes and `links` links with its arrays made (positions and forces zero); null when memory ran out. */
ForceSystem* make_force_system(std::int32_t n, std::int32_t links, const ForceSettings& settings);
void free_force_system(ForceSystem* system);

/**
 * One iteration: every node moves along its force at its speed. Answers the
 * sum of the distances moved, or a negative number when the tree's scratch
 * could not grow (the positions are then unchanged).
 */
double iterate(ForceSystem& system, const MathFunctions& math);

}  // namespace kestrium::layout
