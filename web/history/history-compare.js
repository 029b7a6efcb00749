// Historic map pack, in the panel and on the map: the compare row (a toggle, the note and the
// load-error line) after the offline areas, and the edition badge. Both are hidden unless the
// pack is offered, so a build without its data shows neither.
(function () {
  'use strict';

  const CV = window.CV;
  const pack = CV && CV.history;
  const layers = CV && CV.layers;
  const map = CV && CV.map;
  if (!pack || !layers || !map) return;

  const t = (key) => window.CVUtil.t(key);
  const sourceId = 'pack-' + pack.id;
  let mapError = false;

  function el(tag, props) {
    const node = document.createElement(tag);
    Object.assign(node, props || {});
    return node;
  }

  const row = el('section', { id: 'historyCompare', className: 'row', hidden: true });
  const button = el('button', { type: 'button', className: 'history-toggle' });
  const note = el('p', { className: 'note', hidden: true });
  const status = el('p', { className: 'layer-status', hidden: true });
  status.setAttribute('role', 'status');
  row.append(button, note, status);
  const offRow = document.getElementById('offRow');
  if (offRow) offRow.after(row);
  else (document.getElementById('sheet') || document.body).appendChild(row);

  const badge = el('div', { id: 'historyBadge', hidden: true });
  badge.setAttribute('role', 'note');
  document.body.appendChild(badge);

  const isOn = () => !!(layers.state(pack.id) || {}).enabled;

  function draw() {
    const offered = pack.available;
    const on = offered && isOn();
    row.hidden = !offered;
    button.textContent = `${t('history.compare')} · ${t(on ? 'history.showTerrain' : 'history.showHistory')}`;
    button.setAttribute('aria-pressed', String(on));
    note.hidden = !on;
    note.textContent = on ? `${t('history.note')} ${pack.attribution}` : '';
    status.hidden = !(offered && mapError);
    status.textContent = status.hidden ? '' : t('layers.loadError');
    badge.hidden = !on;
    badge.textContent = `${t('history.name')} · Berlin NY / Hancock MA · 1:24,000 · ${t('history.imprint')}`
      + ' Berlin 1958 / Hancock 1956 · U.S. Geological Survey; Corps of Engineers / Massachusetts';
    badge.title = t('history.note');
  }

  button.addEventListener('click', () => { layers.setEnabled(pack.id, !isOn()); });

  // The map's word on the pack's tiles: an error shows the line until one of its tiles loads.
  map.on('error', (event) => {
    if (!event || event.sourceId !== sourceId || mapError) return;
    mapError = true;
    draw();
  });
  map.on('sourcedata', (event) => {
    if (!mapError || !event || event.sourceId !== sourceId || !event.tile) return;
    mapError = false;
    draw();
  });

  window.addEventListener('cv-layers-change', draw);
  window.addEventListener('cv-languagechange', draw);
  pack.ready.then(draw, draw);
  draw();
})();
