// The force layout's interface to the layout worker when built to
// WebAssembly: the page makes a system (fl_make), writes its graph into the
// arrays whose addresses fl_array answers, and asks for iterations; the
// positions are read back from the same arrays. The page's own cosine, sine,
// logarithm and power are imported, so the kernel rounds them as the
// TypeScript does.
#include <cstdint>

#include "force_layout/force_system.h"

using kestrium::layout::ForceSettings;
using kestrium::layout::ForceSystem;
using kestrium::layout::MathFunctions;

#define IMPORT(name) extern "C" __attribute__((import_module("math"), import_name(#name)))
#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

IMPORT(cos) double page_cos(double);
IMPORT(sin) double page_sin(double);
IMPORT(log) double page_log(double);
IMPORT(pow) double page_pow(double, double);

namespace {
const MathFunctions kMath{page_cos, page_sin, page_log, page_pow};
}

/** `flags`: 1 strong gravity, 2 LinLog, 4 dissuade hubs, 8 Barnes-Hut. Null when memory ran out. */
EXPORT(fl_make)
ForceSystem* fl_make(std::int32_t n, std::int32_t links, double scaling_ratio, double gravity, double edge_weight_influence,
                     double theta, double tolerance, std::int32_t flags) {
  const ForceSettings settings{scaling_ratio, gravity, (flags & 1) != 0, edge_weight_influence, (flags & 2) != 0,
                               (flags & 4) != 0, (flags & 8) != 0, theta, tolerance};
  return kestrium::layout::make_force_system(n, links, settings);
}

EXPORT(fl_free) void fl_free(ForceSystem* system) { kestrium::layout::free_force_system(system); }

/** The address of one of the system's arrays: 0 x, 1 y, 2 mass, 3 source, 4 target, 5 weight, 6 last x forces, 7 last y forces. */
EXPORT(fl_array)
void* fl_array(ForceSystem* s, std::int32_t which) {
  switch (which) {
    case 0: return s->x;
    case 1: return s->y;
    case 2: return s->mass;
    case 3: return s->source;
    case 4: return s->target;
    case 5: return s->weight;
    case 6: return s->px;
    case 7: return s->py;
    default: return nullptr;
  }
}

/** One iteration; answers the distance moved, negative when the scratch could not grow (nothing moved). */
EXPORT(fl_iterate) double fl_iterate(ForceSystem* s) { return kestrium::layout::iterate(*s, kMath); }

EXPORT(fl_speed) double fl_speed(ForceSystem* s) { return s->speed; }
