// The "Layer packs" section of the panel, drawn from the pack registry: one group per
// region, one row per pack with its switch, opacity, status, information and map year.
(function () {
  'use strict';

  const CV = window.CV;
  const layers = CV && CV.layers;
  const S = window.CVLayerStrings;
  const { parts: P } = window.CVUtil.module('layers', { onWindow: false });
  const map = CV && CV.map;
  const { percent, labelled } = window.CVUtil;
  if (!layers || !S || !P || !map) return;

  const sheet = document.getElementById('sheet');
  if (!sheet) return;

  const el = (tag, cls, text) => {
    const node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  };

  // ---- the section ------------------------------------------------------------------------

  const section = el('details', 'row layer-packs');
  section.id = 'layerPacks';
  const title = el('summary', 'row-label', S.title);
  section.appendChild(title);

  // After the offline-areas row (and the compare row when there is one); without them,
  // before the sample sites.
  function place() {
    const after = document.getElementById('historyCompare') || document.getElementById('offRow');
    if (after && after.parentNode === sheet) { after.after(section); return; }
    const before = sheet.querySelector(':scope > .row.demos') || sheet.querySelector(':scope > footer');
    if (before) sheet.insertBefore(section, before);
    else sheet.appendChild(section);
  }
  place();

  const groups = new Map(); // region text → { details, packs: [descriptor] }
  const rows = new Map();   // id → { row, parts }
  let yearCount = -1;

  // ---- a row ------------------------------------------------------------------------------

  function infoSection(d) {
    const info = el('details', 'layer-info');
    info.appendChild(el('summary', '', S.info));
    info.appendChild(el('p', 'layer-credit', d.attribution + ' · ' + labelled(S.licence, d.licence)));
    info.appendChild(el('p', 'layer-offline', d.offline ? S.offline : S.online));
    if (d.snapshot) info.appendChild(el('p', 'layer-snapshot', labelled(S.snapshot, d.snapshot)));
    const link = (href, text, cls) => {
      const p = el('p', cls);
      const a = el('a', '', text);
      a.href = href;
      a.target = '_blank';
      a.rel = 'noopener';
      p.appendChild(a);
      info.appendChild(p);
    };
    if (d.sourceUrl) link(d.sourceUrl, S.sourceLink, 'layer-source');
    if (d.licenceUrl) link(d.licenceUrl, d.licence, 'layer-licence');
    if (d.dataUrl) info.appendChild(layers.exportButton(d.id));
    if (d.note) info.appendChild(el('p', 'layer-note', d.note));
    if (d.kind === 'heat') {
      const finds = !!(d.source && d.source.localFinds);
      if (finds) {
        info.appendChild(el('p', 'layer-note', S.findsNote));
      } else {
        info.appendChild(el('p', 'layer-note', S.heatNote));
        info.appendChild(el('p', 'layer-note', S.densityMethod));
        if (d.unit) info.appendChild(el('p', 'layer-note', d.unit));
      }
      info.appendChild(el('p', 'layer-note', finds ? S.findsZoom : S.zoomNote));
      const legend = el('div', 'layer-legend');
      legend.appendChild(el('p', '', S.legend));
      const bar = el('div', 'layer-ramp');
      bar.setAttribute('aria-hidden', 'true');
      legend.appendChild(bar);
      legend.appendChild(el('p', 'layer-ramp-words', S.low + ' → ' + S.high));
      info.appendChild(legend);
    }
    return info;
  }

  function makeRow(d) {
    const row = el('div', 'layer-row');
    row.setAttribute('data-layer-row', d.id);
    const toggle = el('button', 'layer-toggle', d.name);
    toggle.type = 'button';
    toggle.setAttribute('data-layer', d.id);
    toggle.addEventListener('click', () => {
      const state = layers.state(d.id);
      layers.setEnabled(d.id, !(state && state.enabled));
    });

    const opacity = el('div', 'layer-opacity');
    const label = el('label', 'layer-opacity-label');
    const range = el('input');
    range.type = 'range';
    range.min = '0';
    range.max = '100';
    range.step = '1';
    range.setAttribute('data-opacity', d.id);
    range.setAttribute('aria-label', labelled(d.name, S.opacity));
    range.id = 'layerOpacity-' + d.id;
    label.htmlFor = range.id;
    range.addEventListener('input', () => layers.setOpacity(d.id, Number(range.value) / 100));
    opacity.append(label, range);

    const status = el('p', 'layer-status');
    status.setAttribute('role', 'status');
    status.hidden = true;

    row.append(toggle, opacity, status, infoSection(d));

    let year = null;
    if (d.yearDimension) {
      const wrap = el('label', 'layer-year');
      wrap.appendChild(el('span', '', S.year));
      year = el('select');
      year.setAttribute('data-year', d.id);
      year.setAttribute('aria-label', labelled(d.name, S.year));
      year.addEventListener('change', () => layers.setYear(d.id, year.value));
      wrap.appendChild(year);
      row.appendChild(wrap);
    }
    return { row, toggle, range, label, status, year };
  }

  function groupFor(region) {
    let g = groups.get(region);
    if (!g) {
      const details = el('details', 'layer-country');
      details.setAttribute('data-country', region);
      details.appendChild(el('summary', '', region));
      section.appendChild(details);
      g = { details, packs: [] };
      groups.set(region, g);
    }
    return g;
  }

  function fillYears(select, years) {
    select.replaceChildren(...years.map((y) => {
      const option = el('option', '', y);
      option.value = y;
      return option;
    }));
  }

  // ---- drawing ----------------------------------------------------------------------------

  function currentView() {
    const b = map.getBounds();
    return { west: b.getWest(), south: b.getSouth(), east: b.getEast(), north: b.getNorth() };
  }

  function openByView() {
    const view = currentView();
    for (const g of groups.values()) g.details.open = g.packs.some((d) => P.groupMeetsView(d.bounds, view));
  }

  function draw() {
    const registry = layers.registry;
    const years = layers.swissYears;
    const freshYears = years.length !== yearCount;
    yearCount = years.length;
    let made = false;
    for (const d of registry) {
      let r = rows.get(d.id);
      if (!r) {
        r = makeRow(d);
        rows.set(d.id, r);
        const g = groupFor(d.country);
        g.packs.push(d);
        g.details.appendChild(r.row);
        made = true;
        if (r.year) fillYears(r.year, years);
      }
      const state = layers.state(d.id) || {};
      const offered = layers.available(d);
      r.row.hidden = !offered;
      r.toggle.disabled = !offered;
      r.toggle.setAttribute('aria-pressed', state.enabled ? 'true' : 'false');
      const opacity = state.opacity === undefined ? 1 : state.opacity;
      const value = String(Math.round(100 * opacity));
      if (r.range.value !== value) r.range.value = value;
      r.label.textContent = S.opacity + ' ' + percent(opacity);
      const statusText = state.error ? S.loadError : state.loading ? S.loading : '';
      r.status.textContent = statusText;
      r.status.hidden = !statusText;
      if (r.year) {
        if (freshYears) fillYears(r.year, years);
        if (state.year && r.year.value !== state.year) r.year.value = state.year;
      }
    }
    for (const g of groups.values()) g.details.hidden = !g.packs.some((d) => layers.available(d));
    section.hidden = groups.size > 0 && Array.from(groups.values()).every((g) => g.details.hidden);
    if (made) openByView();
  }

  function rebuild() {
    const openInfo = new Set();
    const openGroups = new Set();
    rows.forEach((r, id) => { const info = r.row.querySelector('.layer-info'); if (info && info.open) openInfo.add(id); });
    groups.forEach((g) => { if (g.details.open) g.packs.forEach((d) => openGroups.add(d.id)); });
    const sectionOpen = section.open;
    title.textContent = S.title;
    groups.forEach((g) => g.details.remove());
    groups.clear();
    rows.clear();
    yearCount = -1;
    draw();
    // Open states follow the packs, since region names change with the language.
    rows.forEach((r, id) => {
      const info = r.row.querySelector('.layer-info');
      if (info) info.open = openInfo.has(id);
    });
    groups.forEach((g) => { g.details.open = g.packs.some((d) => openGroups.has(d.id)); });
    section.open = sectionOpen;
  }

  window.addEventListener('cv-layers-change', draw);
  window.addEventListener('cv-languagechange', rebuild);
  map.on('moveend', openByView);
  draw();
})();
