// ForceAtlas2 over typed arrays: the forces of the method (linear or LinLog
// attraction along links, repulsion between every two nodes in proportion to
// the product of their masses - a node's mass is one more than its weighted
// degree, so hubs push each other apart -, and gravity towards the middle),
// and its adaptive speed: each node's swing (how much its force turned since
// the last iteration) against the graph's traction sets one global speed, and
// a node that swings is slowed on its own. Repulsion goes through a
// Barnes-Hut quadtree (a far cell acts as one body at its centre of mass),
// rebuilt every iteration in reused typed arrays. Pure: no DOM, no objects
// per node, so it runs on a worker and in a test as it is.

export interface ForceSettings {
  /** Strength of the repulsion (k_r). */
  scalingRatio: number;
  /** Strength of the gravity (k_g). */
  gravity: number;
  /** Gravity that grows with the distance from the middle, so no part drifts away. */
  strongGravity: boolean;
  /** Exponent of a link's weight in its attraction (0: every link alike). */
  edgeWeightInfluence: number;
  /** Attraction by log(1 + distance) instead of the distance: tighter clusters. */
  linLog: boolean;
  /** A link pulls each end in inverse proportion to that end's mass, so hubs go to the border. */
  dissuadeHubs: boolean;
  /** Repulsion through the quadtree (else exact, quadratic in the nodes). */
  barnesHut: boolean;
  /** A cell acts as one body once its side is under theta times its distance. */
  theta: number;
  /** How much swing the global speed tolerates: higher is faster and less precise. */
  tolerance: number;
}

export const DEFAULT_FORCES: ForceSettings = {
  scalingRatio: 2,
  gravity: 0.05,
  strongGravity: true,
  edgeWeightInfluence: 1,
  linLog: false,
  dissuadeHubs: false,
  barnesHut: true,
  theta: 0.6,
  tolerance: 1,
};

/** A graph for the forces: positions and masses per node, links as index pairs with a weight. */
export interface ForceGraph {
  x: Float64Array;
  y: Float64Array;
  mass: Float64Array;
  source: Int32Array;
  target: Int32Array;
  weight: Float64Array;
}

// Local speed factor and the largest step a node takes in one iteration (the method's k_s and k_smax).
const LOCAL_SPEED = 0.1;
const MAX_STEP = 10;
// The global speed rises at most this much from one iteration to the next.
const MAX_RISE = 1.5;
// Deeper than this the tree keeps the nodes of a cell together as one body (nodes on the same spot).
const MAX_DEPTH = 32;
// How far apart two nodes on one spot are taken to be, and the angle between the ways successive nodes go.
const NUDGE = 0.01;
const GOLDEN = Math.PI * (3 - Math.sqrt(5));

// A vector's length as a square root of the sum of squares: rounded the same
// way by every engine and by the WebAssembly kernel (Math.hypot's last bit is
// the engine's own), and quicker.
const norm = (a: number, b: number) => Math.sqrt(a * a + b * b);

/** The Barnes-Hut quadtree: cells in flat arrays, the four children of a cell side by side. */
class QuadTree {
  private cap = 0;
  count = 0;
  firstChild = new Int32Array(0);
  /** -1 empty, a node's index for a leaf of one node, -2 a deepest cell of several nodes. */
  body = new Int32Array(0);
  mass = new Float64Array(0);
  mx = new Float64Array(0);
  my = new Float64Array(0);
  ox = new Float64Array(0);
  oy = new Float64Array(0);
  side = new Float64Array(0);

  private grow(need: number) {
    if (need <= this.cap) return;
    const cap = Math.max(need, Math.ceil(this.cap * 1.5), 64);
    const more = <T extends Int32Array | Float64Array>(a: T, make: (n: number) => T): T => {
      const b = make(cap);
      b.set(a.subarray(0, this.count));
      return b;
    };
    this.firstChild = more(this.firstChild, (k) => new Int32Array(k));
    this.body = more(this.body, (k) => new Int32Array(k));
    this.mass = more(this.mass, (k) => new Float64Array(k));
    this.mx = more(this.mx, (k) => new Float64Array(k));
    this.my = more(this.my, (k) => new Float64Array(k));
    this.ox = more(this.ox, (k) => new Float64Array(k));
    this.oy = more(this.oy, (k) => new Float64Array(k));
    this.side = more(this.side, (k) => new Float64Array(k));
    this.cap = cap;
  }

  private cell(ox: number, oy: number, side: number): number {
    const c = this.count++;
    this.firstChild[c] = -1;
    this.body[c] = -1;
    this.mass[c] = 0;
    this.mx[c] = 0;
    this.my[c] = 0;
    this.ox[c] = ox;
    this.oy[c] = oy;
    this.side[c] = side;
    return c;
  }

  build(x: Float64Array, y: Float64Array, mass: Float64Array, n: number) {
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let i = 0; i < n; i++) {
      if (x[i] < minX) minX = x[i];
      if (x[i] > maxX) maxX = x[i];
      if (y[i] < minY) minY = y[i];
      if (y[i] > maxY) maxY = y[i];
    }
    const side = Math.max(maxX - minX, maxY - minY, 1e-9) * 1.0001;
    this.count = 0;
    this.grow(Math.max(64, 2 * n + 8));
    this.cell(minX, minY, side);
    for (let i = 0; i < n; i++) this.insert(i, x[i], y[i], mass[i], x, y, mass);
  }

  private insert(i: number, xi: number, yi: number, mi: number, x: Float64Array, y: Float64Array, mass: Float64Array) {
    let c = 0;
    let depth = 0;
    for (;;) {
      if (this.firstChild[c] >= 0) {
        this.mass[c] += mi;
        this.mx[c] += mi * xi;
        this.my[c] += mi * yi;
        c = this.firstChild[c] + this.quadrant(c, xi, yi);
        depth++;
        continue;
      }
      const b = this.body[c];
      if (b === -1 || b === -2 || depth >= MAX_DEPTH) {
        this.body[c] = b === -1 ? i : -2;
        this.mass[c] += mi;
        this.mx[c] += mi * xi;
        this.my[c] += mi * yi;
        return;
      }
      // A leaf of one node: split it and move that node one level down, then go on with this one.
      this.grow(this.count + 4);
      const half = this.side[c] / 2, ox = this.ox[c], oy = this.oy[c];
      const first = this.cell(ox, oy, half);
      this.cell(ox + half, oy, half);
      this.cell(ox, oy + half, half);
      this.cell(ox + half, oy + half, half);
      this.firstChild[c] = first;
      this.body[c] = -1;
      const into = first + this.quadrant(c, x[b], y[b]);
      this.body[into] = b;
      this.mass[into] = mass[b];
      this.mx[into] = mass[b] * x[b];
      this.my[into] = mass[b] * y[b];
    }
  }

  private quadrant(c: number, x: number, y: number): number {
    const half = this.side[c] / 2;
    return (x >= this.ox[c] + half ? 1 : 0) + (y >= this.oy[c] + half ? 2 : 0);
  }
}

/** What a layout iterates: the TypeScript system below, or the same steps in WebAssembly (forceAtlas2Wasm.ts). */
export interface ForceIterations {
  /** The global speed of the last iteration. */
  readonly speed: number;
  /** One iteration: moves the graph's nodes; answers the sum of the distances moved. */
  iterate(): number;
}

export class ForceSystem implements ForceIterations {
  readonly n: number;
  /** The global speed of the last iteration. */
  speed = 0;
  private fx: Float64Array;
  private fy: Float64Array;
  private px: Float64Array;
  private py: Float64Array;
  private tree = new QuadTree();
  private stack = new Int32Array(256);

  constructor(readonly graph: ForceGraph, readonly settings: ForceSettings = DEFAULT_FORCES) {
    this.n = graph.x.length;
    this.fx = new Float64Array(this.n);
    this.fy = new Float64Array(this.n);
    this.px = new Float64Array(this.n);
    this.py = new Float64Array(this.n);
  }

  /** Goes on from another system's state: its global speed and the last forces (x and y per node). */
  carryOn(speed: number, lastFx: Float64Array, lastFy: Float64Array) {
    this.speed = speed;
    this.px.set(lastFx);
    this.py.set(lastFy);
  }

  /** One iteration: every node moves along its force at its speed. Answers the sum of the distances moved. */
  iterate(): number {
    const { n, fx, fy, px, py, settings } = this;
    const { x, y, mass } = this.graph;
    fx.fill(0);
    fy.fill(0);
    if (settings.barnesHut && n > 1) this.repelByTree();
    else this.repelExactly();
    this.attract();
    const kg = settings.gravity;
    for (let i = 0; i < n; i++) {
      if (settings.strongGravity) {
        fx[i] -= kg * mass[i] * x[i];
        fy[i] -= kg * mass[i] * y[i];
      } else {
        const d = norm(x[i], y[i]);
        if (d > 0) {
          fx[i] -= (kg * mass[i] * x[i]) / d;
          fy[i] -= (kg * mass[i] * y[i]) / d;
        }
      }
    }
    // Adaptive speed: the graph's traction over its swing, rising slowly, falling at once.
    let swing = 0, traction = 0;
    for (let i = 0; i < n; i++) {
      swing += mass[i] * norm(fx[i] - px[i], fy[i] - py[i]);
      traction += (mass[i] * norm(fx[i] + px[i], fy[i] + py[i])) / 2;
    }
    const target = swing > 0 ? (settings.tolerance * traction) / swing : 1;
    this.speed = this.speed > 0 ? Math.min(target, this.speed * MAX_RISE) : target;
    let moved = 0;
    for (let i = 0; i < n; i++) {
      const own = norm(fx[i] - px[i], fy[i] - py[i]);
      let s = (LOCAL_SPEED * this.speed) / (1 + this.speed * Math.sqrt(own));
      const f = norm(fx[i], fy[i]);
      if (s * f > MAX_STEP) s = MAX_STEP / f;
      x[i] += s * fx[i];
      y[i] += s * fy[i];
      moved += s * f;
      px[i] = fx[i];
      py[i] = fy[i];
    }
    return moved;
  }

  private repelExactly() {
    const { n, fx, fy } = this;
    const { x, y, mass } = this.graph;
    const kr = this.settings.scalingRatio;
    for (let i = 0; i < n; i++) {
      for (let j = i + 1; j < n; j++) {
        let dx = x[i] - x[j], dy = y[i] - y[j];
        let d2 = dx * dx + dy * dy;
        if (d2 <= 1e-18) {
          dx = NUDGE * Math.cos(i * GOLDEN - j);
          dy = NUDGE * Math.sin(i * GOLDEN - j);
          d2 = NUDGE * NUDGE;
        }
        const f = (kr * mass[i] * mass[j]) / d2;
        fx[i] += dx * f;
        fy[i] += dy * f;
        fx[j] -= dx * f;
        fy[j] -= dy * f;
      }
    }
  }

  private repelByTree() {
    const { n, fx, fy, tree } = this;
    const { x, y, mass } = this.graph;
    tree.build(x, y, mass, n);
    const kr = this.settings.scalingRatio;
    const theta2 = this.settings.theta * this.settings.theta;
    const { firstChild, body, mx, my, ox, oy, side } = tree;
    const cellMass = tree.mass;
    let stack = this.stack;
    for (let i = 0; i < n; i++) {
      const xi = x[i], yi = y[i], mi = mass[i];
      let gx = 0, gy = 0;
      let top = 0;
      stack[top++] = 0;
      while (top > 0) {
        const c = stack[--top];
        const m = cellMass[c];
        if (m === 0) continue;
        const first = firstChild[c];
        if (first < 0) {
          const b = body[c];
          if (b === i) continue;
          let dx: number, dy: number, mj: number;
          if (b >= 0) {
            dx = xi - x[b];
            dy = yi - y[b];
            mj = mass[b];
          } else {
            // Several nodes on one spot: one body (this node's own share left out).
            const inside = xi >= ox[c] && xi <= ox[c] + side[c] && yi >= oy[c] && yi <= oy[c] + side[c];
            mj = inside ? m - mi : m;
            if (mj <= 0) continue;
            dx = xi - (inside ? (mx[c] - mi * xi) / mj : mx[c] / m);
            dy = yi - (inside ? (my[c] - mi * yi) / mj : my[c] / m);
          }
          let d2 = dx * dx + dy * dy;
          if (d2 <= 1e-18) {
            // Nodes on one spot push each other apart, each its own way.
            dx = NUDGE * Math.cos(i * GOLDEN);
            dy = NUDGE * Math.sin(i * GOLDEN);
            d2 = NUDGE * NUDGE;
          }
          const f = (kr * mi * mj) / d2;
          gx += dx * f;
          gy += dy * f;
          continue;
        }
        const dx = xi - mx[c] / m, dy = yi - my[c] / m;
        const d2 = dx * dx + dy * dy;
        const s = side[c];
        const inside = xi >= ox[c] && xi < ox[c] + s && yi >= oy[c] && yi < oy[c] + s;
        if (!inside && s * s < theta2 * d2) {
          const f = (kr * mi * m) / d2;
          gx += dx * f;
          gy += dy * f;
          continue;
        }
        if (top + 4 > stack.length) {
          const bigger = new Int32Array(stack.length * 2);
          bigger.set(stack);
          stack = this.stack = bigger;
        }
        stack[top++] = first;
        stack[top++] = first + 1;
        stack[top++] = first + 2;
        stack[top++] = first + 3;
      }
      fx[i] += gx;
      fy[i] += gy;
    }
  }

  private attract() {
    const { fx, fy, settings } = this;
    const { x, y, mass, source, target, weight } = this.graph;
    const influence = settings.edgeWeightInfluence;
    for (let e = 0; e < source.length; e++) {
      const a = source[e], b = target[e];
      const w = influence === 0 ? 1 : influence === 1 ? weight[e] : Math.pow(weight[e], influence);
      const dx = x[a] - x[b], dy = y[a] - y[b];
      let f = w;
      if (settings.linLog) {
        const d = norm(dx, dy);
        if (d <= 0) continue;
        f = (w * Math.log(1 + d)) / d;
      }
      const fa = settings.dissuadeHubs ? f / mass[a] : f;
      const fb = settings.dissuadeHubs ? f / mass[b] : f;
      fx[a] -= dx * fa;
      fy[a] -= dy * fa;
      fx[b] += dx * fb;
      fy[b] += dy * fb;
    }
  }
}
