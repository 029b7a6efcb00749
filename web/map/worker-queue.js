// Loaded into each of the map renderer's workers (not into the page), in WebKit only.
//
// A map worker takes its tasks (a tile to fetch, a tile to parse, …) one at a time, and
// starts the next one with a message to itself through a MessageChannel. In WebKit that
// message travels through the page's main thread, so while the page draws its first frames
// the worker waits on it between every two tasks: the start view's street tiles were asked
// for one after the other, each after the last had come back. A timer keeps the queue
// inside the worker, and lets a cancelled tile's message still slip in between two tasks.
//
// It throws when the worker is not built as expected (a new renderer version), so that
// the page can say so rather than silently lose the gain.
(function (scope) {
  'use strict';

  /** Moves one actor's task queue from its message channel onto a timer. */
  function queueOnTimer(actor) {
    if (!actor || !actor.invoker || typeof actor.process !== 'function') {
      throw new Error('map worker: no task queue where one was expected');
    }
    const channel = actor.invoker;
    let pending = false;
    let removed = false;
    actor.invoker = {
      trigger() {
        if (pending || removed) return;
        pending = true;
        setTimeout(() => {
          pending = false;
          if (!removed) actor.process();
        }, 0);
      },
      remove() { removed = true; },
    };
    // A turn asked of the old channel may still be on its way, and is dropped with the
    // channel: ask the timer for it instead.
    if (typeof channel.remove === 'function') channel.remove();
    actor.invoker.trigger();
  }

  queueOnTimer(scope.worker && scope.worker.actor);
})(self);
