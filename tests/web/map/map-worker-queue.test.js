// The map workers' task queue runs on the worker's own timer: every queued task still runs,
// one per turn, so a cancel arriving in between stops a task that has not started.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import { webRoot } from '../page-env.js';

const source = readFileSync(`${webRoot}map/worker-queue.js`, 'utf8');

// A worker as the renderer builds it: an actor whose process() runs one queued task and asks
// its invoker for another turn while tasks remain. Timers run only when the test says so.
function worker(tasks) {
  const timers = [];
  const ran = [];
  const channel = { removed: false, trigger() {}, remove() { this.removed = true; } };
  const actor = {
    invoker: channel,
    taskQueue: [...tasks],
    process() {
      const task = this.taskQueue.shift();
      if (this.taskQueue.length) this.invoker.trigger();
      if (task && !task.cancelled) ran.push(task.name);
    },
  };
  const scope = { worker: { actor }, setTimeout: (fn) => { timers.push(fn); } };
  scope.self = scope;
  const turn = () => { const fn = timers.shift(); if (fn) fn(); return !!fn; };
  return { scope, actor, channel, ran, timers, turn };
}

test('queued tasks move onto the timer and each runs in a turn of its own', () => {
  const tasks = [{ name: 'a' }, { name: 'b' }, { name: 'c' }];
  const w = worker(tasks);
  vm.runInNewContext(source, w.scope);
  assert.equal(w.channel.removed, true, 'the message channel is let go');
  assert.deepEqual(w.ran, [], 'nothing runs while the script loads');

  assert.equal(w.timers.length, 1);
  w.turn();
  assert.deepEqual(w.ran, ['a']);
  tasks[1].cancelled = true;  // a cancel message handled between two turns
  while (w.turn());
  assert.deepEqual(w.ran, ['a', 'c']);
  assert.equal(w.timers.length, 0, 'no turn is asked for once the queue is empty');
});

test('triggers while a turn is pending ask for one turn, and a removed queue runs nothing', () => {
  const w = worker([]);
  vm.runInNewContext(source, w.scope);
  w.turn();
  w.actor.taskQueue.push({ name: 'x' });
  w.actor.invoker.trigger();
  w.actor.invoker.trigger();
  assert.equal(w.timers.length, 1);
  w.turn();
  assert.deepEqual(w.ran, ['x']);

  w.actor.taskQueue.push({ name: 'y' });
  w.actor.invoker.trigger();
  w.actor.invoker.remove();
  while (w.turn());
  assert.deepEqual(w.ran, ['x'], 'a map removed meanwhile starts no task');
});

test('a worker built otherwise makes the script fail, so that the page hears of it', () => {
  for (const scope of [{}, { worker: {} }, { worker: { actor: { invoker: {} } } }]) {
    scope.self = scope;
    assert.throws(() => vm.runInNewContext(source, scope), /no task queue/);
  }
});
