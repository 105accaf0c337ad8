#include "force_layout/force_system.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace kestrium::layout {
namespace {

// Local speed factor and the largest step a node takes in one iteration (the method's k_s and k_smax).
constexpr double kLocalSpeed = 0.1;
constexpr double kMaxStep = 10;
// The global speed rises at most this much from one iteration to the next.
constexpr double kMaxRise = 1.5;
// Deeper than this the tree keeps the nodes of a cell together as one body (nodes on the same spot).
constexpr int kMaxDepth = 32;
// How far apart two nodes on one spot are taken to be, and the angle between the ways successive nodes go.
constexpr double kNudge = 0.01;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double golden() { return M_PI * (3 - std::sqrt(5.0)); }

// The script's Math.min and Math.max of two: NaN when either is.
double js_min(double a, double b) { return a != a || b != b ? kNaN : a < b ? a : b; }
double js_max(double a, double b) { return a != a || b != b ? kNaN : a > b ? a : b; }
double norm(double a, double b) { return std::sqrt(a * a + b * b); }

bool grow_cells(ForceSystem& s, std::int32_t need) {
  if (need <= s.cell_cap) return true;
  std::int32_t cap = s.cell_cap + s.cell_cap / 2;
  if (cap < need) cap = need;
  if (cap < 64) cap = 64;
  auto* more = static_cast<Cell*>(std::realloc(s.cells, static_cast<std::size_t>(cap) * sizeof(Cell)));
  if (!more) return false;
  s.cells = more;
  s.cell_cap = cap;
  return true;
}

std::int32_t add_cell(ForceSystem& s, double ox, double oy, double side) {
  const std::int32_t c = s.cell_count++;
  s.cells[c] = Cell{-1, -1, 0, 0, 0, ox, oy, side};
  return c;
}

int quadrant(const Cell& c, double x, double y) {
  const double half = c.side / 2;
  return (x >= c.ox + half ? 1 : 0) + (y >= c.oy + half ? 2 : 0);
}

bool insert(ForceSystem& s, std::int32_t i) {
  const double xi = s.x[i], yi = s.y[i], mi = s.mass[i];
  std::int32_t c = 0;
  int depth = 0;
  for (;;) {
    Cell& cell = s.cells[c];
    if (cell.first_child >= 0) {
      cell.mass += mi;
      cell.cx += mi * xi;
      cell.cy += mi * yi;
      c = cell.first_child + quadrant(cell, xi, yi);
      depth++;
      continue;
    }
    const std::int32_t b = cell.body;
    if (b == -1 || b == -2 || depth >= kMaxDepth) {
      cell.body = b == -1 ? i : -2;
      s.leaf_of[i] = c;
      cell.mass += mi;
      cell.cx += mi * xi;
      cell.cy += mi * yi;
      return true;
    }
    // A leaf of one node: split it and move that node one level down, then go on with this one.
    if (!grow_cells(s, s.cell_count + 4)) return false;
    Cell& split = s.cells[c];
    const double half = split.side / 2, ox = split.ox, oy = split.oy;
    const std::int32_t first = add_cell(s, ox, oy, half);
    add_cell(s, ox + half, oy, half);
    add_cell(s, ox, oy + half, half);
    add_cell(s, ox + half, oy + half, half);
    split.first_child = first;
    split.body = -1;
    const std::int32_t down = first + quadrant(split, s.x[b], s.y[b]);
    s.leaf_of[b] = down;
    Cell& into = s.cells[down];
    into.body = b;
    into.mass = s.mass[b];
    into.cx = s.mass[b] * s.x[b];
    into.cy = s.mass[b] * s.y[b];
  }
}

bool build_tree(ForceSystem& s) {
  const std::int32_t n = s.n;
  const double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (std::int32_t i = 0; i < n; i++) {
    if (s.x[i] < min_x) min_x = s.x[i];
    if (s.x[i] > max_x) max_x = s.x[i];
    if (s.y[i] < min_y) min_y = s.y[i];
    if (s.y[i] > max_y) max_y = s.y[i];
  }
  const double side = js_max(js_max(max_x - min_x, max_y - min_y), 1e-9) * 1.0001;
  s.cell_count = 0;
  const std::int32_t want = 2 * n + 8;
  if (!grow_cells(s, want > 64 ? want : 64)) return false;
  add_cell(s, min_x, min_y, side);
  for (std::int32_t i = 0; i < n; i++)
    if (!insert(s, i)) return false;
  // Each cell's point of action, worked out once rather than at every visit:
  // a split cell's centre of mass, a one-node leaf's node (a cell of several
  // nodes on one spot keeps its sums).
  for (std::int32_t c = 0; c < s.cell_count; c++) {
    Cell& cell = s.cells[c];
    if (cell.first_child >= 0) {
      cell.cx = cell.cx / cell.mass;
      cell.cy = cell.cy / cell.mass;
    } else if (cell.body >= 0) {
      cell.cx = s.x[cell.body];
      cell.cy = s.y[cell.body];
    }
  }
  return true;
}

/** Room on the walk's stack for four more cells. */
bool reserve(ForceSystem& s, std::int32_t top) {
  if (top + 4 <= s.stack_cap) return true;
  auto* bigger = static_cast<std::int32_t*>(std::realloc(s.stack, static_cast<std::size_t>(s.stack_cap) * 2 * sizeof(std::int32_t)));
  if (!bigger) return false;
  s.stack = bigger;
  s.stack_cap *= 2;
  return true;
}

// The nodes in the order of the tree's leaves, so nodes near each other in
// the picture are worked one after the other and walk much the same cells
// while those are at hand. Each node's force is its own sum, in its own
// order: the order of the nodes changes no bit of it.
bool order_by_tree(ForceSystem& s) {
  const std::int32_t cells = s.cell_count;
  if (cells + 1 > s.start_cap) {
    std::free(s.start);
    s.start = static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(cells + 1) * sizeof(std::int32_t)));
    s.start_cap = s.start ? cells + 1 : 0;
    if (!s.start) return false;
  }
  std::memset(s.start, 0, static_cast<std::size_t>(cells + 1) * sizeof(std::int32_t));
  for (std::int32_t i = 0; i < s.n; i++) s.start[s.leaf_of[i] + 1]++;
  for (std::int32_t c = 0; c < cells; c++) s.start[c + 1] += s.start[c];
  // by_cell[start[c] ...] are the nodes of cell c; start[c] runs on as they are placed.
  for (std::int32_t i = 0; i < s.n; i++) s.by_cell[s.start[s.leaf_of[i]]++] = i;
  // start[c] is now where cell c + 1's nodes begin.
  std::int32_t next = 0, top = 0;
  s.stack[top++] = 0;
  while (top > 0) {
    const std::int32_t c = s.stack[--top];
    const Cell& cell = s.cells[c];
    if (cell.first_child >= 0) {
      // The first child on top, so it is walked first.
      if (!reserve(s, top)) return false;
      for (std::int32_t k = 3; k >= 0; k--) s.stack[top++] = cell.first_child + k;
      continue;
    }
    for (std::int32_t k = c > 0 ? s.start[c - 1] : 0; k < s.start[c]; k++) s.order[next++] = s.by_cell[k];
  }
  return true;
}

// The cells laid out again in the order the walks go: each cell's four
// children side by side as before, then the first child's whole subtree,
// then the second's, so the cells a node's walk reads lie together in
// memory. Children keep their order, so every walk adds the same terms in
// the same order.
bool lay_out_cells(ForceSystem& s) {
  const std::int32_t cells = s.cell_count;
  if (cells > s.spare_cap) {
    std::free(s.spare);
    s.spare = static_cast<Cell*>(std::malloc(static_cast<std::size_t>(s.cell_cap) * sizeof(Cell)));
    s.spare_cap = s.spare ? s.cell_cap : 0;
    if (!s.spare) return false;
  }
  // Pairs on the stack: a cell's old index, then its new one.
  std::int32_t next = 1, top = 0;
  s.spare[0] = s.cells[0];
  if (!reserve(s, top)) return false;
  s.stack[top++] = 0;
  s.stack[top++] = 0;
  while (top > 0) {
    const std::int32_t to = s.stack[--top];
    const std::int32_t from = s.stack[--top];
    const std::int32_t first = s.cells[from].first_child;
    if (first < 0) continue;
    const std::int32_t block = next;
    next += 4;
    s.spare[to].first_child = block;
    for (std::int32_t k = 0; k < 4; k++) s.spare[block + k] = s.cells[first + k];
    // Pushed last to first, so the first child's subtree is laid out next.
    for (std::int32_t k = 3; k >= 0; k--) {
      if (s.cells[first + k].first_child < 0) continue;
      if (!reserve(s, top)) return false;
      s.stack[top++] = first + k;
      s.stack[top++] = block + k;
    }
  }
  Cell* swap = s.cells;
  s.cells = s.spare;
  s.spare = swap;
  const std::int32_t cap = s.cell_cap;
  s.cell_cap = s.spare_cap;
  s.spare_cap = cap;
  return true;
}

bool repel_by_tree(ForceSystem& s, const MathFunctions& math) {
  if (!build_tree(s) || !order_by_tree(s) || !lay_out_cells(s)) return false;
  const double kr = s.settings.scaling_ratio;
  const double theta2 = s.settings.theta * s.settings.theta;
  const double g = golden();
  const Cell* cells = s.cells;
  for (std::int32_t k = 0; k < s.n; k++) {
    const std::int32_t i = s.order[k];
    const double xi = s.x[i], yi = s.y[i], mi = s.mass[i];
    double gx = 0, gy = 0;
    std::int32_t top = 0;
    s.stack[top++] = 0;
    while (top > 0) {
      const Cell& cell = cells[s.stack[--top]];
      const double m = cell.mass;
      if (m == 0) continue;
      const std::int32_t first = cell.first_child;
      if (first < 0) {
        const std::int32_t b = cell.body;
        if (b == i) continue;
        double dx, dy, mj;
        if (b >= 0) {
          dx = xi - cell.cx;
          dy = yi - cell.cy;
          mj = m;
        } else {
          // Several nodes on one spot: one body (this node's own share left out).
          const bool inside = xi >= cell.ox && xi <= cell.ox + cell.side && yi >= cell.oy && yi <= cell.oy + cell.side;
          mj = inside ? m - mi : m;
          if (mj <= 0) continue;
          dx = xi - (inside ? (cell.cx - mi * xi) / mj : cell.cx / m);
          dy = yi - (inside ? (cell.cy - mi * yi) / mj : cell.cy / m);
        }
        double d2 = dx * dx + dy * dy;
        if (d2 <= 1e-18) {
          // Nodes on one spot push each other apart, each its own way.
          dx = kNudge * math.cos(i * g);
          dy = kNudge * math.sin(i * g);
          d2 = kNudge * kNudge;
        }
        const double f = kr * mi * mj / d2;
        gx += dx * f;
        gy += dy * f;
        continue;
      }
      const double dx = xi - cell.cx, dy = yi - cell.cy;
      const double d2 = dx * dx + dy * dy;
      const double side = cell.side;
      const bool inside = xi >= cell.ox && xi < cell.ox + side && yi >= cell.oy && yi < cell.oy + side;
      if (!inside && side * side < theta2 * d2) {
        const double f = kr * mi * m / d2;
        gx += dx * f;
        gy += dy * f;
        continue;
      }
      // The children, the empty ones left out (they would add nothing).
      if (!reserve(s, top)) return false;
      for (std::int32_t k = first; k < first + 4; k++)
        if (cells[k].mass != 0) s.stack[top++] = k;
    }
    s.fx[i] += gx;
    s.fy[i] += gy;
  }
  return true;
}

void repel_exactly(ForceSystem& s, const MathFunctions& math) {
  const double kr = s.settings.scaling_ratio;
  const double g = golden();
  for (std::int32_t i = 0; i < s.n; i++) {
    for (std::int32_t j = i + 1; j < s.n; j++) {
      double dx = s.x[i] - s.x[j], dy = s.y[i] - s.y[j];
      double d2 = dx * dx + dy * dy;
      if (d2 <= 1e-18) {
        dx = kNudge * math.cos(i * g - j);
        dy = kNudge * math.sin(i * g - j);
        d2 = kNudge * kNudge;
      }
      const double f = kr * s.mass[i] * s.mass[j] / d2;
      s.fx[i] += dx * f;
      s.fy[i] += dy * f;
      s.fx[j] -= dx * f;
      s.fy[j] -= dy * f;
    }
  }
}

void attract(ForceSystem& s, const MathFunctions& math) {
  const ForceSettings& settings = s.settings;
  const double influence = settings.edge_weight_influence;
  for (std::int32_t e = 0; e < s.links; e++) {
    const std::int32_t a = s.source[e], b = s.target[e];
    const double w = influence == 0 ? 1 : influence == 1 ? s.weight[e] : math.pow(s.weight[e], influence);
    const double dx = s.x[a] - s.x[b], dy = s.y[a] - s.y[b];
    double f = w;
    if (settings.lin_log) {
      const double d = norm(dx, dy);
      if (d <= 0) continue;
      f = w * math.log(1 + d) / d;
    }
    const double fa = settings.dissuade_hubs ? f / s.mass[a] : f;
    const double fb = settings.dissuade_hubs ? f / s.mass[b] : f;
    s.fx[a] -= dx * fa;
    s.fy[a] -= dy * fa;
    s.fx[b] += dx * fb;
    s.fy[b] += dy * fb;
  }
}

}  // namespace

ForceSystem* make_force_system(std::int32_t n, std::int32_t links, const ForceSettings& settings) {
  auto* s = static_cast<ForceSystem*>(std::calloc(1, sizeof(ForceSystem)));
  if (!s) return nullptr;
  s->n = n;
  s->links = links;
  s->settings = settings;
  const std::size_t nodes = static_cast<std::size_t>(n > 0 ? n : 1);
  const std::size_t edges = static_cast<std::size_t>(links > 0 ? links : 1);
  s->x = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->y = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->mass = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->fx = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->fy = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->px = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->py = static_cast<double*>(std::calloc(nodes, sizeof(double)));
  s->source = static_cast<std::int32_t*>(std::calloc(edges, sizeof(std::int32_t)));
  s->target = static_cast<std::int32_t*>(std::calloc(edges, sizeof(std::int32_t)));
  s->weight = static_cast<double*>(std::calloc(edges, sizeof(double)));
  s->leaf_of = static_cast<std::int32_t*>(std::calloc(nodes, sizeof(std::int32_t)));
  s->by_cell = static_cast<std::int32_t*>(std::calloc(nodes, sizeof(std::int32_t)));
  s->order = static_cast<std::int32_t*>(std::calloc(nodes, sizeof(std::int32_t)));
  s->stack_cap = 256;
  s->stack = static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(s->stack_cap) * sizeof(std::int32_t)));
  if (!s->x || !s->y || !s->mass || !s->fx || !s->fy || !s->px || !s->py || !s->source || !s->target || !s->weight || !s->stack || !s->leaf_of ||
      !s->by_cell || !s->order) {
    free_force_system(s);
    return nullptr;
  }
  return s;
}

void free_force_system(ForceSystem* s) {
  if (!s) return;
  for (void* p : {static_cast<void*>(s->x), static_cast<void*>(s->y), static_cast<void*>(s->mass), static_cast<void*>(s->fx),
                  static_cast<void*>(s->fy), static_cast<void*>(s->px), static_cast<void*>(s->py), static_cast<void*>(s->source),
                  static_cast<void*>(s->target), static_cast<void*>(s->weight), static_cast<void*>(s->cells), static_cast<void*>(s->spare),
                  static_cast<void*>(s->stack), static_cast<void*>(s->leaf_of), static_cast<void*>(s->by_cell),
                  static_cast<void*>(s->order), static_cast<void*>(s->start)})
    std::free(p);
  std::free(s);
}

double iterate(ForceSystem& s, const MathFunctions& math) {
  const std::int32_t n = s.n;
  const ForceSettings& settings = s.settings;
  double* x = s.x;
  double* y = s.y;
  const double* mass = s.mass;
  double* fx = s.fx;
  double* fy = s.fy;
  double* px = s.px;
  double* py = s.py;
  std::memset(fx, 0, static_cast<std::size_t>(n) * sizeof(double));
  std::memset(fy, 0, static_cast<std::size_t>(n) * sizeof(double));
  if (settings.barnes_hut && n > 1) {
    if (!repel_by_tree(s, math)) return -1;
  } else {
    repel_exactly(s, math);
  }
  attract(s, math);
  const double kg = settings.gravity;
  for (std::int32_t i = 0; i < n; i++) {
    if (settings.strong_gravity) {
      fx[i] -= kg * mass[i] * x[i];
      fy[i] -= kg * mass[i] * y[i];
    } else {
      const double d = norm(x[i], y[i]);
      if (d > 0) {
        fx[i] -= kg * mass[i] * x[i] / d;
        fy[i] -= kg * mass[i] * y[i] / d;
      }
    }
  }
  // Adaptive speed: the graph's traction over its swing, rising slowly, falling at once.
  double swing = 0, traction = 0;
  for (std::int32_t i = 0; i < n; i++) {
    swing += mass[i] * norm(fx[i] - px[i], fy[i] - py[i]);
    traction += mass[i] * norm(fx[i] + px[i], fy[i] + py[i]) / 2;
  }
  const double target = swing > 0 ? settings.tolerance * traction / swing : 1;
  s.speed = s.speed > 0 ? js_min(target, s.speed * kMaxRise) : target;
  double moved = 0;
  for (std::int32_t i = 0; i < n; i++) {
    const double own = norm(fx[i] - px[i], fy[i] - py[i]);
    double step = kLocalSpeed * s.speed / (1 + s.speed * std::sqrt(own));
    const double f = norm(fx[i], fy[i]);
    if (step * f > kMaxStep) step = kMaxStep / f;
    x[i] += step * fx[i];
    y[i] += step * fy[i];
    moved += step * f;
    px[i] = fx[i];
    py[i] = fy[i];
  }
  return moved;
}

}  // namespace kestrium::layout
