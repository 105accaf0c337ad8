// Counts the weak references made in this process: the stores' row lists
// hold one for each row object they make, so the count is the records made.

let made = 0;
const Weak = globalThis.WeakRef;
globalThis.WeakRef = class<T extends object> extends Weak<T> {
  constructor(target: T) {
    super(target);
    made++;
  }
} as WeakRefConstructor;

/** The weak references made so far. */
export const weakRefsMade = (): number => made;
