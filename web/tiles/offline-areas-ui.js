// Offline areas in the panel: the save button and its size picker with the
// estimate, the progress bar, the list of saved areas (Retry, Show, Delete), their
// outlines on the map, and the banner while the page is offline. It attaches to
// the map once the page's content is ready, so it runs after the map core.
(() => {
  'use strict';
  const { t, byId: $, later } = CVUtil;
  const { record: Offline, parts } = CVUtil.module('CVOffline');

  const VIEW_SIZES = ['view', 1, 2, 5];
  const MIN_VIEW_KM2 = 1;
  const MB = 1048576;
  const DELETE_CONFIRM_MS = 3000;
  const OUTLINE = 'offline-areas';

  const I18n = () => window.CVI18n;
  const number = (n, opts) => (I18n() ? I18n().number(n, opts) : String(n));
  const online = () => navigator.onLine !== false;
  const toast = (text) => { if (window.CV && CV.toast) CV.toast(text); };
  const count = (event, value) => {
    const beacon = later('CVBeacon');
    if (beacon && typeof beacon.count === 'function') beacon.count(event, value);
  };
  const engagement = (member, ...args) => {
    const e = later('CVEngagement');
    if (e && typeof e[member] === 'function') e[member](...args);
  };

  /** Megabytes for the user: one decimal below 10 MB, none from there on. */
  function sizeText(bytes) {
    const digits = bytes < 10 * MB ? 1 : 0;
    return t('unit.mb', { n: number(bytes / MB, { minimumFractionDigits: digits, maximumFractionDigits: digits }) });
  }

  function squareAround(centre, km) {
    const halfLat = km / 2 / 110.54;
    const halfLng = km / 2 / (111.32 * Math.cos((centre.lat * Math.PI) / 180));
    return [centre.lng - halfLng, centre.lat - halfLat, centre.lng + halfLng, centre.lat + halfLat];
  }

  function viewBbox(map) {
    const b = map.getBounds();
    return [b.getWest(), b.getSouth(), b.getEast(), b.getNorth()];
  }

  /** The views an area saves: the high-detail family's, else the enhanced view in use ("detail" for national). */
  function viewsToSave() {
    const H = later('CVHighDetail');
    if (H && typeof H.selected === 'function' && H.selected()) {
      return typeof H.offlineViews === 'function' ? H.offlineViews() || [] : [];
    }
    const view = window.view || 'national';
    if (view === 'national') return ['detail'];
    return parts.ENHANCED_VIEWS.includes(view) ? [view] : [];
  }

  /** The area's name: the last place picked, else the grid reference, else latitude and longitude. */
  function areaName(map) {
    if (window.lastPlace) return window.lastPlace;
    const c = map.getCenter();
    const grid = window.OSGrid && OSGrid.fromLonLat(c.lng, c.lat);
    const ref = grid ? OSGrid.format(grid.e, grid.n, 6) : '';
    return ref || `${c.lat.toFixed(3)}, ${c.lng.toFixed(3)}`;
  }

  function el(tag, attrs = {}, text = null) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) {
      if (k === 'className') node.className = v;
      else node.setAttribute(k, v);
    }
    if (text != null) node.textContent = text;
    return node;
  }

  function attach(map) {
    const save = $('offSave'), pick = $('offPick'), prog = $('offProg'), list = $('offList'), note = $('offNote');
    if (!save || !pick || !prog || !list) return;
    const picker = { size: null, terrain: true, packs: [] };
    let drawn = null;
    let progress = null;
    let listing = 0;
    let listed = null; // the areas as last read from the store

    // ---- progress

    function drawProgress() {
      if (!progress) return;
      prog.hidden = false;
      const bar = prog.querySelector('.bar');
      if (bar) bar.style.width = `${progress.total ? (100 * progress.finished) / progress.total : 0}%`;
      const line = prog.querySelector('p');
      if (line) line.textContent = t('off.progress', { n: number(progress.finished), count: progress.total });
    }
    const onProgress = (finished, total) => { progress = { finished, total }; drawProgress(); };
    function endProgress() {
      progress = null;
      prog.hidden = true;
      save.textContent = t('off.save');
      save.setAttribute('data-i18n', 'off.save');
    }

    // ---- the picker

    function drawPicker() {
      const km2 = Offline.areaKm2(viewBbox(map));
      const viewAllowed = km2 >= MIN_VIEW_KM2 && km2 <= parts.MAX_KM2;
      if (picker.size == null || (picker.size === 'view' && !viewAllowed)) picker.size = viewAllowed ? 'view' : 2;
      const bbox = picker.size === 'view' ? viewBbox(map) : squareAround(map.getCenter(), picker.size);
      const views = viewsToSave();
      const pack = window.CV && CV.history;
      const snapshots = pack && typeof pack.selected === 'function' && picker.packs.length ? pack.selected(picker.packs) || [] : [];
      const guess = Offline.estimate(bbox, views, snapshots, picker.terrain);
      drawn = { bbox, views, guess, size: picker.size };

      pick.textContent = '';
      const group = el('div', { role: 'group', 'aria-label': t('off.pickAria'), className: 'seg' });
      for (const size of VIEW_SIZES) {
        if (size === 'view' && !viewAllowed) continue;
        const on = picker.size === size;
        const button = el('button', { type: 'button', 'aria-pressed': String(on), 'data-size': String(size) },
          size === 'view' ? t('off.thisView') : t('unit.km', { n: number(size) }));
        if (on) button.classList.add('on');
        button.addEventListener('click', () => { picker.size = size; drawPicker(); });
        group.append(button);
      }
      let text = t('off.estimate', { count: guess.jobs.length, size: sizeText(guess.bytes), layers: guess.layers.join(', ') });
      if (guess.norway) text += ` ${t('off.norway')}`;
      const estimate = el('p', { className: 'note off-estimate' }, text);

      const fields = el('fieldset');
      fields.append(el('legend', {}, t('history.selected')));
      const terrainLabel = el('label');
      const terrain = el('input', { type: 'checkbox', id: 'offTerrain' });
      terrain.checked = picker.terrain;
      terrain.addEventListener('change', () => { picker.terrain = terrain.checked; drawPicker(); });
      terrainLabel.append(terrain, ` ${t('layers.terrain')}`);
      fields.append(terrainLabel);
      if (pack && pack.available) {
        const historyLabel = el('label');
        const history = el('input', { type: 'checkbox', id: 'offHistory' });
        history.checked = picker.packs.length > 0;
        history.addEventListener('change', () => { picker.packs = history.checked ? [pack.id] : []; drawPicker(); });
        historyLabel.append(history, ` ${t('history.name')}`);
        fields.append(historyLabel, el('p', { className: 'note' }, t('history.note')),
          el('p', { className: 'note' }, 'Historical maps: U.S. Geological Survey; Corps of Engineers and Massachusetts.'));
      }

      const actions = el('div', { className: 'off-actions' });
      const go = el('button', { type: 'button', id: 'offGo', className: 'on' },
        picker.size === 'view' ? t('off.saveView') : t('off.saveSquare', { n: number(picker.size) }));
      const cancel = el('button', { type: 'button', id: 'offCancel' }, t('common.cancel'));
      go.addEventListener('click', () => { pick.hidden = true; startSave(drawn); });
      cancel.addEventListener('click', () => { pick.hidden = true; });
      actions.append(go, cancel);
      pick.append(group, estimate, fields, actions);
    }

    save.addEventListener('click', () => {
      if (Offline.running()) {
        Offline.cancelRun();
        return;
      }
      if (!online()) {
        toast(t('off.needSignal'));
        return;
      }
      pick.hidden = false;
      drawPicker();
    });
    map.on('moveend', () => { if (!pick.hidden) drawPicker(); });

    // ---- saving

    async function roomFor(bytes) {
      try {
        if (!navigator.storage || typeof navigator.storage.estimate !== 'function') return true;
        const { quota, usage } = await navigator.storage.estimate();
        return !(Number.isFinite(quota) && quota - (usage || 0) < 1.5 * bytes);
      } catch {
        return true;
      }
    }

    async function startSave(choice) {
      if (Offline.running() || !choice) return;
      if (!(await roomFor(choice.guess.bytes))) {
        toast(t('off.noSpaceDevice', { size: sizeText(choice.guess.bytes) }));
        return;
      }
      const name = areaName(map);
      try {
        if (navigator.storage && typeof navigator.storage.persist === 'function') navigator.storage.persist().catch(() => {});
      } catch {
        // Persistence is a wish; saving goes on without it.
      }
      save.textContent = t('off.cancelSave');
      save.setAttribute('data-i18n', 'off.cancelSave');
      let result = null;
      try {
        result = await Offline.saveArea(choice.bbox, name, choice.views, picker.packs, picker.terrain, onProgress);
      } catch (err) {
        console.warn('offline save', err);
        engagement('error', 'offline_save', err);
        toast(t('off.stopped'));
      }
      endProgress();
      if (result) {
        const size = sizeText(result.bytes);
        if (result.quota) toast(t('off.quotaDevice', { size }));
        else if (result.missing) toast(t('off.savedMissing', { name: result.name, size, count: result.missing }));
        else toast(t('off.saved', { name: result.name, size }));
        count(result.missing ? 'offline_save_fail' : 'offline_save_ok');
        count('offline_mb', result.bytes / MB);
      }
      drawList();
    }

    // ---- the list

    async function retry(area, button) {
      if (Offline.running()) { toast(t('off.busy')); return; }
      if (!online()) { toast(t('off.needSignalRetry')); return; }
      button.textContent = t('off.retrying');
      button.disabled = true;
      try {
        const result = await Offline.retryMissing(area, onProgress);
        endProgress();
        if (!result) toast(t('off.retryFailed'));
        else if (result.quota) toast(t('off.quotaDevice', { size: sizeText(result.bytes) }));
        else if (result.missing) toast(t('off.stillMissing', { count: result.missing }));
        else toast(t('off.complete', { name: result.name }));
      } catch (err) {
        console.warn('offline retry', err);
        endProgress();
        toast(t('off.retryFailed'));
      }
      drawList();
    }

    function show(area) {
      const [w, s, e, n] = area.bbox;
      map.fitBounds([[w, s], [e, n]], { padding: 30, duration: 1200 });
      if (window.CV && CV.minimiseSheet) CV.minimiseSheet();
      map.once('idle', () => {
        if (area.done && !area.missing && !area.quota) engagement('success', 'offline_reopened');
      });
    }

    function deleteButton(area) {
      const button = el('button', { type: 'button', className: 'off-delete', 'aria-label': t('off.deleteAria', { name: area.name }) },
        t('off.delete'));
      let timer = 0;
      button.addEventListener('click', async () => {
        if (!timer) {
          button.textContent = t('off.deleteConfirm');
          button.classList.add('on');
          timer = setTimeout(() => {
            timer = 0;
            button.textContent = t('off.delete');
            button.classList.remove('on');
          }, DELETE_CONFIRM_MS);
          return;
        }
        clearTimeout(timer);
        button.disabled = true;
        try {
          await Offline.deleteArea(area.id);
        } catch (err) {
          console.warn('offline delete', err);
          toast(t('off.stopped'));
        }
        drawList();
      });
      return button;
    }

    function snapshotNotes(area) {
      if (area.repairError) return [t('off.repairRequired')];
      const notes = [];
      for (const snap of area.sourceSnapshot || []) {
        const manifest = snap && snap.manifest;
        const sources = manifest && Array.isArray(manifest.sources) ? manifest.sources : null;
        if (!sources || sources.some((s) => !s || s.year == null)) return [t('off.repairRequired')];
        const items = [manifest.id, manifest.version];
        for (const s of sources) items.push(`${s.title}; ${s.year}; imprint ${s.imprint}; 1:${s.scale}`);
        items.push(manifest.attribution);
        notes.push(items.filter((x) => x != null && x !== '').join(' · '));
      }
      return notes;
    }

    function entry(area, busy) {
      const item = el('div', { className: 'off-area', 'data-area': area.id });
      item.append(el('b', {}, area.name));
      let line = `${sizeText(area.bytes || 0)} · ${I18n() ? I18n().date(new Date(area.created)) : new Date(area.created).toLocaleDateString()}`;
      if (!area.done || area.repairError) line += ` · ${t('off.incomplete')}`;
      else if (area.missing) line += ` · ${t('off.missing', { count: area.missing })}`;
      item.append(el('small', {}, line));
      const buttons = el('div', { className: 'off-buttons' });
      if (!area.repairError && (area.missing || (!area.done && !busy))) {
        const again = el('button', { type: 'button', className: 'off-retry' }, t('off.retry'));
        again.addEventListener('click', () => retry(area, again));
        buttons.append(again);
      }
      const showButton = el('button', { type: 'button', className: 'off-show' }, t('off.show'));
      showButton.addEventListener('click', () => show(area));
      buttons.append(showButton, deleteButton(area));
      item.append(buttons);
      for (const text of snapshotNotes(area)) item.append(el('p', { className: 'note' }, text));
      return item;
    }

    function drawOutlines(areas) {
      const data = {
        type: 'FeatureCollection',
        features: areas.filter((a) => Array.isArray(a.bbox)).map((a) => {
          const [w, s, e, n] = a.bbox;
          return {
            type: 'Feature', properties: { name: a.name },
            geometry: { type: 'Polygon', coordinates: [[[w, s], [e, s], [e, n], [w, n], [w, s]]] },
          };
        }),
      };
      const put = () => {
        const source = map.getSource(OUTLINE);
        if (source) { source.setData(data); return; }
        map.addSource(OUTLINE, { type: 'geojson', data });
        map.addLayer({
          id: OUTLINE, type: 'line', source: OUTLINE, minzoom: 8,
          paint: { 'line-color': '#e8a33d', 'line-width': 1.5, 'line-dasharray': [3, 2], 'line-opacity': 0.8 },
        });
      };
      if (map.getSource(OUTLINE) || map.isStyleLoaded()) put();
      else map.once('load', put);
    }

    async function checkSnapshots(areas) {
      const pack = window.CV && CV.history;
      if (!pack) return areas;
      return Promise.all(areas.map(async (area) => {
        if (area.repairError || await parts.snapshotsHold(area)) return area;
        try {
          return await parts.markRepair(area);
        } catch (err) {
          console.warn('Offline repair state not saved', err);
          return { ...area, done: false, repairError: 'history-snapshot-integrity' };
        }
      }));
    }

    function paintList() {
      if (!listed) return;
      const busy = Offline.running();
      list.replaceChildren(...listed.map((a) => entry(a, busy)));
      if (note) note.textContent = listed.length ? '' : t('off.empty');
    }

    async function drawList() {
      const generation = ++listing;
      let areas;
      try {
        areas = await checkSnapshots(await Offline.listAreas());
      } catch (err) {
        console.warn('offline areas', err);
        areas = [];
      }
      if (generation !== listing) return;
      listed = areas;
      paintList();
      drawOutlines(areas);
      list.dispatchEvent(new CustomEvent('cv-offline-list', { bubbles: true, detail: { count: areas.length } }));
    }

    // ---- banner and language

    function markOnline() {
      const offline = !online();
      document.body.classList.toggle('offline', offline);
      const banner = $('offBanner');
      if (banner) banner.hidden = !offline;
    }
    window.addEventListener('online', markOnline);
    window.addEventListener('offline', markOnline);
    markOnline();

    window.addEventListener('cv-languagechange', () => {
      if (!pick.hidden) drawPicker();
      if (progress) {
        drawProgress();
        save.textContent = t('off.cancelSave');
      }
      // The list as last read, in the new language at once; the store's answer follows.
      paintList();
      drawList();
    });

    drawList();
    Object.assign(parts, { drawList, sizeText, squareAround });
  }

  function start() {
    const map = window.CV && CV.map;
    if (map) attach(map);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
